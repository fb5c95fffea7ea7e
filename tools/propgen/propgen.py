#!/usr/bin/env python3
"""Turns the property catalog data file of the design-object runtime into C++: the catalog
records, the component lists of the compound properties and the choice tables, and (with a
second output) the header of the property ids by name. Checks the totals (298 properties,
compounds 1 to 30, 33 built-in method names) and fails otherwise.

Id names: kPRid followed by the property's script name. Where several properties share a
script name, the plain name goes to the lowest id among those that no compound lists (or, if
every one stands in a compound, to the lowest id); each other one takes the script name of the
first compound that lists it as a prefix (kPRidFontSize), or, standing in no compound, its id
as a suffix (kPRidAlignment84). A property whose script name is "-" gets no name."""
import sys

COUNT = 298

def id_names(props, comps):
    """Property id -> enum name, by the rule above."""
    first = {}
    for cid in sorted(comps):
        for pid, _, _, _ in comps[cid]:
            first.setdefault(pid, cid)
    groups = {}
    for pid in sorted(props):
        if props[pid][6] != '-':
            groups.setdefault(props[pid][6], []).append(pid)
    upper = lambda s: s[0].upper() + s[1:]
    names = {}
    for script, pids in groups.items():
        pids.sort(key=lambda pid: (pid in first, pid))
        names[pids[0]] = upper(script)
        for pid in pids[1:]:
            names[pid] = upper(props[first[pid]][6]) + upper(script) if pid in first else '%s%d' % (upper(script), pid)
    taken = {}
    for pid in sorted(names):
        if names[pid] in taken:
            sys.exit('properties %d and %d: both named %s' % (taken[names[pid]], pid, names[pid]))
        taken[names[pid]] = pid
    return names

def header(props, comps):
    o = ['// Generated from objsvc/data/catalog.txt by tools/propgen; do not edit.',
         '// The property ids of the catalog by script name (the naming rule is in tools/propgen).',
         '#pragma once',
         '#include <cstdint>',
         '',
         'constexpr int kPRCount = %d;' % COUNT,
         'enum PRpropId : std::uint32_t {']
    for pid, name in sorted(id_names(props, comps).items()):
        o.append('  kPRid%s = %d,' % (name, pid))
    o += ['};',
          '// The code of a compound\'s component: the compound in the high word.',
          'constexpr std::uint32_t PRcomponentCode(std::uint32_t compound, std::uint32_t component) {',
          '  return compound << 16 | component;',
          '}']
    return '\n'.join(o) + '\n'

def cstr(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'

def main(src, out, ids=None):
    props, comps, tables, methods = {}, {}, [], {}
    current = None
    for n, line in enumerate(open(src, encoding='utf-8'), 1):
        line = line.rstrip('\n')
        if not line or line.startswith('#'):
            continue
        word = line.split(' ', 1)[0]
        try:
            if word == 'prop':
                p = line.split(' ', 8)
                pid = int(p[1])
                if pid in props:
                    raise ValueError('property %d twice' % pid)
                props[pid] = [int(p[2]), int(p[3]), int(p[4]), int(p[5]), int(p[6], 16), int(p[7], 16),
                              p[8].split('|', 1)[0]]
            elif word == 'comp':
                p = line.split(' ')
                comps.setdefault(int(p[1]), []).append((int(p[2]), int(p[3]), int(p[4], 16), p[5]))
            elif word == 'choice':
                current = (line.split(' ')[1], [])
                tables.append(current)
            elif word == 'row':
                head, text = line.split('|', 1)
                p = head.split(' ')
                current[1].append(('row', int(p[1], 0), int(p[2], 16), int(p[3]), '' if p[4] == '-' else p[4], text))
            elif word == 'routine':
                p = line.split(' ')
                current[1].append(('routine', p[1], int(p[2], 16)))
            elif word == 'method':
                p = line.split(' ')
                methods[int(p[1])] = p[2]
            else:
                raise ValueError('unknown line')
        except (ValueError, IndexError) as e:
            sys.exit('%s:%d: %s' % (src, n, e))
    if sorted(props) != list(range(COUNT)):
        sys.exit('%s: %d properties expected, %d found' % (src, COUNT, len(props)))
    for cid in range(1, 31):
        if props[cid][0] != 14:
            sys.exit('%s: property %d is not compound' % (src, cid))
    if sorted(methods) != list(range(33)):
        sys.exit('%s: 33 built-in method names expected' % src)
    names = {t[0] for t in tables}
    o = ['// Generated from objsvc/data/catalog.txt by tools/propgen; do not edit.']
    serial = 6000
    for tname, rows in tables:
        # The rows stay writable: the custom colours of the colour table change at run time.
        o.append('PRchoiceRow kChoice_%s[] = {' % tname)
        for r in rows:
            if r[0] == 'row':
                _, value, flags, kind, script, label = r
                tid = 0
                if script or label:
                    tid = serial
                    serial += 1
                o.append('    {%d, std::uintptr_t(std::uint32_t(%d)), 0x%X, %d, %s, %s},' %
                         (tid, value, flags, kind, cstr(label), cstr(script)))
            else:
                _, what, flags = r
                tid = {'hidden': 24700, 'picker': 4821, 'menu': 0}[what]
                o.append('    {%d, kRoutine_%s, 0x%X, 0, "", ""},' % (tid, what, flags))
        o.append('    {-1, 0, 0, 0, nullptr, nullptr}};')
    for cid in sorted(comps):
        o.append('const PRpropEntry kComponents_%d[] = {' % cid)
        for pid, off, flags, tbl in comps[cid]:
            if tbl != '-' and tbl not in names:
                sys.exit('%s: compound %d names unknown table %s' % (src, cid, tbl))
            loc = '0xFFFFFFFFu' if off < 0 else str(off)
            o.append('    {%d, %s, %s, 0x%X},' % (pid, loc, 'nullptr' if tbl == '-' else 'kChoice_' + tbl, flags))
        o.append('};')
    o.append('const PRcatalogRecord kCatalog[kPRCount] = {')
    for pid in range(COUNT):
        t, size, acc, val, flags, mask = props[pid][:6]
        comp = 'nullptr'
        if t == 14:
            mask = len(comps.get(pid, []))
            comp = 'kComponents_%d' % pid if pid in comps else 'nullptr'
        o.append('    {%d, %d, 0x%X, %d, %d, 0x%X, %s},' % (size, t, flags, acc, val, mask, comp))
    o.append('};')
    o.append('const struct { const char* name; const PRchoiceRow* rows; } kChoiceTables[] = {')
    for tname, _ in tables:
        o.append('    {%s, kChoice_%s},' % (cstr(tname), tname))
    o.append('};')
    open(out, 'w', encoding='utf-8').write('\n'.join(o) + '\n')
    if ids:
        open(ids, 'w', encoding='utf-8').write(header(props, comps))

def self_test():
    """The naming rule over a planted catalog: a plain name, compound prefixes, an id suffix, an
    unnamed property, and the refusal of two equal names."""
    def prop(name):
        return [0, 0, 0, 0, 0, 0, name]
    props = {1: prop('Font'), 2: prop('Marker'), 10: prop('Size'), 11: prop('Size'), 12: prop('Size'),
             13: prop('Text'), 14: prop('Text'), 15: prop('-'), 16: prop('style')}
    comps = {1: [(11, 0, 0, '-'), (16, 0, 0, '-')], 2: [(12, 0, 0, '-'), (11, 0, 0, '-')]}
    got = id_names(props, comps)
    want = {1: 'Font', 2: 'Marker', 10: 'Size', 11: 'FontSize', 12: 'MarkerSize', 13: 'Text', 14: 'Text14',
            16: 'Style'}
    if got != want:
        sys.exit('naming rule: %r, expected %r' % (got, want))
    # Every one of a name's properties in a compound: the lowest id keeps the plain name.
    got = id_names({1: prop('Font'), 5: prop('Size'), 6: prop('Size')}, {1: [(6, 0, 0, '-'), (5, 0, 0, '-')]})
    if got != {1: 'Font', 5: 'Size', 6: 'FontSize'}:
        sys.exit('naming rule, all in compounds: %r' % got)
    try:
        id_names({1: prop('Font'), 2: prop('FontSize'), 3: prop('Size'), 4: prop('Size')}, {1: [(4, 0, 0, '-')]})
    except SystemExit as e:
        if 'both named FontSize' not in str(e):
            sys.exit('naming rule: wrong refusal %s' % e)
    else:
        sys.exit('naming rule: two properties named FontSize were not refused')
    print('propgen self-test passed')

if __name__ == '__main__':
    if sys.argv[1:] == ['--self-test']:
        self_test()
    else:
        main(*sys.argv[1:4])
