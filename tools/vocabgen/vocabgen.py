#!/usr/bin/env python3
"""Generate the C++ tables of the Kelscript vocabulary from its data files.

classes.txt:   position name id size attributes userlevel constructors operators methods
               procvector methodvector docs   (one class a line, in library order)
constants.txt: "group <name> <id> <level>" opens a group; each further line is
               "<name> <class> <value> <level>" with class SmallInt, LongInt, Number or Logical.
promotion.txt: "<left> <right> <result>": the class in which an operator computes a pair of
               operand classes (ids below 32); pairs not listed do not combine.
tables/<class>.txt (optional, one file per class whose tables are filled): tab-separated lines
               operator <kind> <left> <right> <result> <slot>          (in position order)
               method <name> <flags> <number> <result> <slot|-> <arg>... (in position order;
                      "-" for no result, "&" before an argument class marks a var parameter;
                      virtual entries give their slot, the others "-")
               doc <method|procedure> <name> <signature> <return> <level>
               docs pending   (the class's documentation list is not written down yet: the
                      record holds no documentation entries until it is)
               A class's tables are complete or absent: their counts must equal its totals.
Constant hashes and chains are computed here, in header order and entry order within a group;
the method chains are linked when the library loads.
"""
import os
import argparse
import sys

BUCKETS = 2048
CLASS_SLOTS = 82
CWORD_ALIASES = (35, 53, 71, 74)  # ids that share the CWORD record
# The containers whose constructor pairs the value layer provides, by class id.
CONTAINER_CONSTRUCTORS = {21: 'kelArrayConstructors', 22: 'kelDynArrayConstructors', 23: 'kelRecordConstructors',
                          66: 'kelDynIteratorConstructors'}
# Dispatch ids count slot cells of 4 bytes, the stored form, whatever the pointer size.
SLOT_CELL = 4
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


def class_ids(classes):
    ids = {c['name']: c['id'] for c in classes}
    ids.update({'AnyType': 1, 'ValueProp': 19})
    return ids


def read_tables(directory, classes):
    ids = class_ids(classes)

    def cls(path, number, name):
        var = name.startswith('&')
        name = name.lstrip('&')
        if name not in ids:
            fail(path, number, 'unknown class ' + name)
        return ids[name] | (0x80 if var else 0)

    for c in classes:
        c['tables'] = None
        path = os.path.join(directory, c['name'] + '.txt') if directory else None
        if not path or not os.path.exists(path):
            continue
        t = dict(operators=[], methods=[], docs=[], docs_pending=False)
        with open(path, encoding='utf-8') as f:
            for number, line in enumerate(f, 1):
                line = line.rstrip('\n')
                if not line.strip() or line.startswith('#'):
                    continue
                fld = line.split('\t')
                if fld[0] == 'operator' and len(fld) == 6:
                    kind = int(fld[1])
                    left, right, result = (0 if x == 'none' else cls(path, number, x) for x in fld[2:5])
                    t['operators'].append((kind, left, right, result, int(fld[5])))
                elif fld[0] == 'method' and len(fld) >= 6:
                    name, flags, num = fld[1], int(fld[2]), int(fld[3])
                    result = 0 if fld[4] == '-' else cls(path, number, fld[4])
                    slot = None if fld[5] == '-' else int(fld[5])
                    args = [cls(path, number, a) for a in fld[6:]]
                    if flags not in (0, 1, 2) or (flags == 1) != (slot is not None) or len(args) > 15:
                        fail(path, number, 'bad method entry')
                    t['methods'].append(dict(name=name, flags=flags, number=num, result=result, slot=slot,
                                             args=args))
                elif fld == ['docs', 'pending']:
                    t['docs_pending'] = True
                elif fld[0] == 'doc' and len(fld) == 6:
                    if fld[1] not in ('method', 'procedure'):
                        fail(path, number, 'doc kind must be method or procedure')
                    t['docs'].append((1 if fld[1] == 'method' else 0, fld[2], fld[3], fld[4], int(fld[5])))
                else:
                    fail(path, number, 'unknown or malformed line')
        ops, methods, pvec, mvec, docs = c['totals']
        virtual = [m for m in t['methods'] if m['flags'] == 1]
        static = [m for m in t['methods'] if m['flags'] != 1]
        if t['docs_pending'] and t['docs']:
            sys.exit('%s: documentation entries given and marked pending' % path)
        if (len(t['operators']), len(t['methods']), len(static), len(t['operators']) + len(virtual),
                docs if t['docs_pending'] else len(t['docs'])) != (ops, methods, pvec, mvec, docs):
            sys.exit('%s: the tables do not give the class totals %s' % (path, c['totals']))
        if sorted(m['number'] for m in static) != list(range(pvec)):
            sys.exit('%s: procedure numbers are not 0 to %d' % (path, pvec - 1))
        if sorted(m['number'] for m in virtual) != list(range(ops, mvec)):
            sys.exit('%s: virtual method numbers are not %d to %d' % (path, ops, mvec - 1))
        c['tables'] = t


def generate_tables(c, index):
    t = c['tables']
    out = []
    if t['operators']:
        out.append('static const kelOperatorEntry operators%d[] = {' % index)
        out.extend('  {%d, %d, %d, %d},' % o[:4] for o in t['operators'])
        out.append('};')
    out.append('static kelMethodEntry methods%d[] = {' % index)
    for m in t['methods']:
        args = ', '.join(str(a) for a in m['args']) or '0'
        out.append('  {nullptr, nullptr, 0, %d, %d, %d, %s, %d, {%s}},' % (
            m['number'], len(m['args']), m['flags'], c_string(m['name']), m['result'], args))
    out.append('};')
    mvec = [0] * c['totals'][3]
    for i, o in enumerate(t['operators']):
        mvec[i] = SLOT_CELL * o[4]
    for m in t['methods']:
        if m['flags'] == 1:
            mvec[m['number']] = SLOT_CELL * m['slot']
    if mvec:
        out.append('static const int32_t methodVector%d[] = {%s};' % (index, ', '.join(str(x) for x in mvec)))
    if c['totals'][2]:
        out.append('static const kelEntryPoint* const procVector%d[] = {%s};' % (
            index, ', '.join(['&kelNotBuiltProcedure'] * c['totals'][2])))
    if t['docs']:
        out.append('static const kelDocumentEntry docs%d[] = {' % index)
        for d in t['docs']:
            out.append('  {%d, %s, %s, %s, %d},' % (d[0], c_string(d[1]), c_string(d[2]), c_string(d[3]), d[4]))
        out.append('};')
    return out


def record_tables(c, index):
    t = c['tables']
    if not t:
        return '0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr'
    ops, methods, pvec, mvec, docs = c['totals']
    docs = len(t['docs'])
    return '%d, %s, %d, methods%d, %d, %s, %d, %s, %d, %s' % (
        ops, 'operators%d' % index if ops else 'nullptr', methods, index,
        pvec, 'procVector%d' % index if pvec else 'nullptr',
        mvec, 'methodVector%d' % index if mvec else 'nullptr',
        docs, 'docs%d' % index if docs else 'nullptr')


def read_promotion(path):
    table = [[0] * 32 for _ in range(32)]
    for number, f in records(path):
        if len(f) != 3:
            fail(path, number, 'expected: <left> <right> <result>')
        left, right, result = (int(x) for x in f)
        if not (0 <= left < 32 and 0 <= right < 32 and 0 < result < 256):
            fail(path, number, 'class id out of range')
        if table[left][right]:
            fail(path, number, 'pair listed twice')
        table[left][right] = result
    return table


def c_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def generate_promotion(table):
    out = ['const uint8_t kelPromotionTable[32][32] = {']
    for row in table:
        out.append('  {' + ', '.join(str(x) for x in row) + '},')
    out.append('};')
    return out


def generate(classes, groups, promotion):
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
    # Class records, with the tables of the classes whose tables are filled.
    for i, c in enumerate(classes):
        if c['tables']:
            out.extend(generate_tables(c, i))
    out.append('static kelExternalClassDefinition classes[%d] = {' % len(classes))
    for i, c in enumerate(classes):
        # The value classes below id 21 have their constructor pairs in the value layer.
        if c['ctors'] == 2 and c['id'] <= 20:
            ctors = 'kelValueClassConstructors[%d]' % c['id']
        elif c['ctors'] == 2 and c['id'] in CONTAINER_CONSTRUCTORS:
            ctors = CONTAINER_CONSTRUCTORS[c['id']]
        else:
            ctors = 'kelNotBuiltConstructors' if c['ctors'] else 'nullptr'
        out.append('  {%s, %d, %d, 0, 0x%Xu, %d, %d, %s, %s},'
                   % (c_string(c['name']), c['id'], c['size'], c['attrs'], c['level'], c['ctors'], ctors,
                      record_tables(c, i)))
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
    out.extend(generate_promotion(promotion))
    return '\n'.join(out) + '\n'


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--classes', required=True)
    p.add_argument('--constants', required=True)
    p.add_argument('--promotion', required=True)
    p.add_argument('--tables', help='folder of the per-class table files')
    p.add_argument('--output', required=True)
    a = p.parse_args()
    classes = read_classes(a.classes)
    read_tables(a.tables, classes)
    text = generate(classes, read_constants(a.constants), read_promotion(a.promotion))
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
