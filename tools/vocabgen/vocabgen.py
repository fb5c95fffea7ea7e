#!/usr/bin/env python3
"""Generate the C++ tables of the Kelscript vocabulary from its data files.

classes.txt:   position name id size attributes userlevel constructors operators methods
               procvector methodvector docs   (one class a line, in library order)
constants.txt: "group <name> <id> <level>" opens a group; each further line is
               "<name> <class> <value> <level>" with class SmallInt, LongInt, Number or Logical.
Constant hashes and chains are computed here, in header order and entry order within a group.
"""
import argparse
import sys

BUCKETS = 2048
CLASS_SLOTS = 82
CWORD_ALIASES = (35, 53, 71, 74)  # ids that share the CWORD record
CLASS_IDS = {'Number': 14, 'LongInt': 16, 'SmallInt': 17, 'Logical': 18}


def name_hash(name):
    h = 0
    for ch in name.encode('latin-1'):
        if 0x61 <= ch <= 0x7A:
            ch -= 0x20
        h = ((h + ch * ch) << 1) & 0xFFFFFFFF
    return h


def records(path):
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if line and not line.startswith('#'):
                yield number, line.split()


def fail(path, number, text):
    sys.exit('%s:%d: %s' % (path, number, text))


def read_classes(path):
    classes = []
    for number, f in records(path):
        if len(f) != 12:
            fail(path, number, 'expected 12 fields')
        pos, name, cid, size, attrs, level, ctors = f[:7]
        totals = [int(x) for x in f[7:]]
        if int(pos) != len(classes):
            fail(path, number, 'class position out of order')
        if int(ctors) not in (0, 2, 4):
            fail(path, number, 'constructor count must be 0, 2 or 4')
        classes.append(dict(name=name, id=int(cid), size=int(size), attrs=int(attrs, 0),
                            level=int(level), ctors=int(ctors), totals=totals))
    return classes


def read_constants(path):
    groups = []
    names = set()
    for number, f in records(path):
        if f[0] == 'group':
            if len(f) != 4:
                fail(path, number, 'expected: group <name> <id> <level>')
            groups.append(dict(name=f[1], id=int(f[2]), level=int(f[3]), entries=[]))
            continue
        if not groups or len(f) != 4:
            fail(path, number, 'expected: <name> <class> <value> <level>')
        name, cls, value, level = f
        if cls not in CLASS_IDS:
            fail(path, number, 'unknown constant class ' + cls)
        if len(name) > 255 or name.upper() in names:
            fail(path, number, 'constant name too long or repeated: ' + name)
        names.add(name.upper())
        value = float(value) if cls == 'Number' else int(value, 0)
        if cls != 'Number':
            bits = {'SmallInt': 16, 'LongInt': 32, 'Logical': 8}[cls]
            if not -(1 << (bits - 1)) <= value < (1 << bits):
                fail(path, number, 'value out of range for ' + cls)
            if cls != 'Logical' and value >= 1 << (bits - 1):
                value -= 1 << bits  # codes written unsigned are stored in the signed cell
        groups[-1]['entries'].append(dict(name=name, cls=cls, value=value, level=int(level)))
    return groups


def c_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def generate(classes, groups):
    out = ['// Generated from kelrun/Grammar/data by tools/vocabgen; do not edit.',
           '#include "kelrun/Grammar/kelvocabdata.h"', '']
    # Value cells, one array per class width.
    cells = {c: [] for c in CLASS_IDS}
    entries = []
    for g in groups:
        g['first'] = len(entries)
        for e in g['entries']:
            e['cell'] = len(cells[e['cls']])
            cells[e['cls']].append(e['value'])
            entries.append(e)
    ctype = {'SmallInt': 'int16_t', 'LongInt': 'int32_t', 'Number': 'double', 'Logical': 'uint8_t'}
    for cls, values in cells.items():
        if values:
            if cls == 'Number':
                text = ', '.join(repr(float(v)) for v in values)
            elif cls == 'LongInt':
                text = ', '.join('INT32_C(%d)' % v if v != -2 ** 31 else 'INT32_MIN' for v in values)
            else:
                text = ', '.join(str(v) for v in values)
            out.append('static const %s cells%s[] = {%s};' % (ctype[cls], cls, text))
    # Entries with their hashes and chain links.
    heads = [None] * BUCKETS
    tails = [None] * BUCKETS
    for i, e in enumerate(entries):
        e['hash'] = name_hash(e['name'])
        e['next'] = None
        b = e['hash'] & (BUCKETS - 1)
        if heads[b] is None:
            heads[b] = i
        else:
            entries[tails[b]]['next'] = i
        tails[b] = i
    n = max(len(entries), 1)
    out.append('static kelConstantEntry constants[%d] = {' % n)
    for e in entries:
        nxt = 'nullptr' if e['next'] is None else '&constants[%d]' % e['next']
        out.append('  {%s, 0x%08Xu, %s, %d, %d, &cells%s[%d], %d},' % (
            nxt, e['hash'], c_string(e['name']), CLASS_IDS[e['cls']], len(e['name']), e['cls'],
            e['cell'], e['level']))
    out.append('};')
    out.append('kelConstantEntry* const kelBuiltinConstantBuckets[kelHashBuckets] = {')
    out.append('  ' + ', '.join('nullptr' if h is None else '&constants[%d]' % h for h in heads))
    out.append('};')
    out.append('static kelConstantHeader groups[%d] = {' % max(len(groups), 1))
    for g in groups:
        out.append('  {%s, %d, %d, &constants[%d], %d},' % (c_string(g['name']), g['id'],
                                                            len(g['entries']), g['first'], g['level']))
    out.append('};')
    # Class records: the tables present so far are empty.
    out.append('static kelExternalClassDefinition classes[%d] = {' % len(classes))
    for c in classes:
        ctors = 'kelNotBuiltConstructors' if c['ctors'] else 'nullptr'
        out.append('  {%s, %d, %d, 0, 0x%Xu, %d, %d, %s, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr},'
                   % (c_string(c['name']), c['id'], c['size'], c['attrs'], c['level'], c['ctors'], ctors))
    out.append('};')
    out.append('const kelClassTotals kelBuiltinClassTotals[] = {')
    for c in classes:
        out.append('  {%s},' % ', '.join(str(t) for t in c['totals']))
    out.append('};')
    out.append('const int kelBuiltinClassTotalsCount = %d;' % len(classes))
    slots = ['nullptr'] * CLASS_SLOTS
    by_id = {}
    for i, c in enumerate(classes):
        if not 0 <= c['id'] < CLASS_SLOTS or c['id'] in by_id:
            sys.exit('class id %d out of range or repeated' % c['id'])
        by_id[c['id']] = i
        slots[c['id']] = '&classes[%d]' % i
    for alias in CWORD_ALIASES:
        if slots[alias] != 'nullptr':
            sys.exit('alias id %d has a record of its own' % alias)
        slots[alias] = '&classes[%d]' % by_id[39]
    out.append('kelExternalClassDefinition* const kelBuiltinClassInfo[kelClassIdSlots] = {')
    out.append('  ' + ', '.join(slots))
    out.append('};')
    out.append('kelLibraryDescriptor kelBuiltinLibrary = {1, {{%d, classes, %d, groups}}};'
               % (len(classes), len(groups)))
    return '\n'.join(out) + '\n'


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--classes', required=True)
    p.add_argument('--constants', required=True)
    p.add_argument('--output', required=True)
    a = p.parse_args()
    text = generate(read_classes(a.classes), read_constants(a.constants))
    try:
        with open(a.output, encoding='utf-8') as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(a.output, 'w', encoding='utf-8') as f:
        f.write(text)


if __name__ == '__main__':
    main()
