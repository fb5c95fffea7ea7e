// Objects found by name relative to a container (the object words of the language first), and
// the scripting environment of an object's document.
#include <cstring>
#include <string>

#include "internal.h"
#include "kelexec/kelexec.h"

namespace {

// One function-local pointer holds the registered table for this file. Returning it by reference
// lets kelSetObjectLookup assign through the same function the readers call. It is null until
// then, so the lookups below test it before use.
const kelObjectLookup*& lookupServices() {
  static const kelObjectLookup* l = nullptr;
  return l;
}

// Compares exactly n bytes and does not look for a terminator, so a caller must know that both
// texts hold at least n.
bool sameNoCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (kelcomp::upperByte(static_cast<unsigned char>(a[i])) != kelcomp::upperByte(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Gives 0, the value for "no object", both without form services and when the table has no such
// entry, so callers need to test only for 0.
std::uint32_t documentOf(const kelexec::kelFormServices* s, std::uint32_t object) {
  return s && s->managerOf ? s->managerOf(object) : 0;
}
std::uint32_t containerOf(const kelexec::kelFormServices* s, std::uint32_t object) {
  return s && s->containerOf ? s->containerOf(object) : 0;
}
std::uint32_t subjectOr(std::uint32_t container) {
  const kelexec::kelRunEnv* env = kelexec::_get_gEnv();
  return env && env->subject ? env->subject : container;
}
// A lookup table not yet set, an empty entry and an answer of 0 all fall back to the document
// itself.
std::uint32_t active(std::uint32_t document) {
  const kelObjectLookup* l = lookupServices();
  const std::uint32_t a = l && l->activeObject ? l->activeObject(document) : 0;
  return a ? a : document;
}
std::uint32_t clicked(std::uint32_t document, int right) {
  const kelObjectLookup* l = lookupServices();
  return l && l->lastClicked ? l->lastClicked(document, right) : 0;
}

std::uint32_t find(const char* name, std::uint32_t container, int deep, int walk, std::uint8_t* kind, int depth);

// An object word followed by "." and the rest: the rest looked up from the word's object.
struct Word {
  const char* text;
  int kind;
};
// The numbers reach the caller of kelFindObjectWithName through kind and select the case in
// wordObject; renumbering one changes both.
constexpr Word kWords[] = {{"self", 1},    {"active", 2},           {"container", 3},
                           {"subject", 4}, {"LastMouseClicked", 5}, {"LastMouseRightClicked", 6}};

std::uint32_t wordObject(int kind, std::uint32_t container) {
  const kelexec::kelFormServices* s = kelexec::kelGetFormServices();
  const std::uint32_t document = documentOf(s, container);
  switch (kind) {
    case 1: return container;
    case 2: return active(document);
    case 3: return containerOf(s, container);
    case 4: return subjectOr(container);
    case 5: return clicked(document, 0);
    default: return clicked(document, 1);
  }
}

// Searches in a fixed order: object words, the container itself, its outer containers if walk is
// set, then the document. The first hit wins, so an inner name hides an outer one.
std::uint32_t find(const char* name, std::uint32_t container, int deep, int walk, std::uint8_t* kind, int depth) {
  // Each dotted word costs one level of recursion; a chain of more than 32 prefixes ends here with
  // 0. A word that has no object passes container 0 and stops here too.
  if (!container || !name || !*name || depth > 32) return 0;
  // A quick filter on the initials of kWords in both cases; a new word with another initial needs
  // its letter here. The test above excludes the empty name, whose terminator strchr would match.
  if (std::strchr("sSaAcCLl", name[0])) {
    const size_t n = std::strlen(name);
    for (const Word& w : kWords) {
      const size_t len = std::strlen(w.text);
      if (n == len && sameNoCase(name, w.text, len)) {
        *kind = std::uint8_t(w.kind);
        return wordObject(w.kind, container);
      }
      // At least one character must follow the dot: "self." has n = 5 and len = 4, so 5 > 5 fails
      // and it is looked up as an ordinary name.
      if (n > len + 1 && name[len] == '.' && sameNoCase(name, w.text, len)) {
        // "self." and "subject." without a subject go on from the same container.
        // Only a whole name is a word's reference: "container.container" names an object.
        const std::uint32_t from = wordObject(w.kind, container);
        // For "self.container" the inner call writes 3 here, while the caller's kind keeps its 0.
        std::uint8_t inner = 0;
        return find(name + len + 1, from, deep, walk, &inner, depth + 1);
      }
    }
  }
  const kelObjectLookup* l = lookupServices();
  if (!l || !l->findName) return 0;
  const kelexec::kelFormServices* s = kelexec::kelGetFormServices();
  if (std::uint32_t o = l->findName(container, name, 0)) return o;
  if (!walk) return 0;
  // Outward, container by container, up to and including a page or form level.
  std::uint32_t c = container;
  // The count ends the walk after 256 steps, even if the containers formed a ring.
  for (int guard = 0; guard < 256; ++guard) {
    // Tested before stepping outward, so a start container that is itself a boundary has no outer
    // container searched.
    const bool boundary = s && s->objectFlags && (s->objectFlags(c) & 0x02);
    if (boundary) break;
    c = containerOf(s, c);
    if (!c) break;
    if (std::uint32_t o = l->findName(c, name, 0)) return o;
  }
  const std::uint32_t document = documentOf(s, container);
  if (!document) return 0;
  // The caller's deep setting applies only to this search from the document; the searches above
  // pass 0.
  if (std::uint32_t o = l->findName(document, name, deep)) return o;
  return l->findNameAbsolute ? l->findNameAbsolute(document, name) : 0;
}

}  // namespace

// Stores the pointer and not a copy, so the table must live as long as lookups can run.
void kelSetObjectLookup(const kelObjectLookup* lookup) { lookupServices() = lookup; }
const kelObjectLookup* kelcomp::RegisteredObjectLookup() { return lookupServices(); }

kelEnvironment* kelGetEnvironment(std::uint32_t object) {
  const kelexec::kelFormServices* s = kelexec::kelGetFormServices();
  if (!object || !s || !s->environmentOf) return nullptr;
  const std::uint32_t document = documentOf(s, object);
  return document ? s->environmentOf(document) : nullptr;
}

std::uint32_t kelFindObjectWithName(const char* name, std::uint32_t container, int deep, int walkOutward,
                                    std::uint8_t* kind) {
  // Stays 0 unless the whole name is an object word; a word that has no object still reports its
  // number, with 0 as the result.
  std::uint8_t k = 0;
  const std::uint32_t o = find(name, container, deep, walkOutward, &k, 0);
  if (kind) *kind = k;
  return o;
}
