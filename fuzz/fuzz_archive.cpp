// Fuzz target: binary archives as the desktop reads them from its files (toolbar layouts and
// the like), through CMemFile and a loading CArchive. The input is a sequence of items, each
// an operation byte followed by what that operation reads: values of every type, counts,
// texts (ANSI and UTF-16), text lines, raw blocks, the collections, classes, and objects by
// class tag. Two small serialisable classes take part: a leaf with values and collections,
// and a node holding a child object of any class and a reference to another node, so that
// back references and cycles are read. A damaged archive raises an archive exception, which
// is the expected answer; everything read is freed whether or not the load finished.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "mfc/archive.h"
#include "mfc/collections.h"
#include "mfc/string.h"

namespace {

// Who owns a loaded object: the first reader that gets it back whole. An object still
// loading (an ancestor referred to from below) or one already claimed is only referred to.
std::set<const CObject*> g_claimed;
std::set<const CObject*> g_loading;

bool Claim(const CObject* object) {
  if (object == nullptr || g_loading.count(object) != 0) return false;
  return g_claimed.insert(object).second;
}
void Release(CObject* object) {
  g_claimed.erase(object);
  delete object;
}

struct LoadingGuard {
  explicit LoadingGuard(const CObject* o) : object(o) { g_loading.insert(o); }
  ~LoadingGuard() { g_loading.erase(object); }
  const CObject* object;
};

}  // namespace

class FuzzLeaf : public CObject {
  DECLARE_SERIAL(FuzzLeaf)
 public:
  FuzzLeaf() = default;
  ~FuzzLeaf() override { g_loading.erase(this); }
  DWORD id = 0;
  double weight = 0;
  CString name;
  CWordArray widths;
  CStringArray labels;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << id << weight << name;
    } else {
      LoadingGuard guard(this);
      ar >> id >> weight >> name;
    }
    widths.Serialize(ar);
    labels.Serialize(ar);
  }
};
IMPLEMENT_SERIAL(FuzzLeaf, CObject, 1)

class FuzzNode : public CObject {
  DECLARE_SERIAL(FuzzNode)
 public:
  FuzzNode() = default;
  ~FuzzNode() override {
    g_loading.erase(this);
    if (ownsChild) Release(child);
    if (ownsNext) Release(next);
  }
  FuzzNode(const FuzzNode&) = delete;
  FuzzNode& operator=(const FuzzNode&) = delete;
  WORD flags = 0;
  CObject* child = nullptr;  // any class
  FuzzNode* next = nullptr;  // often a reference back up the chain
  bool ownsChild = false;
  bool ownsNext = false;
  CStringList notes;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << flags << child << next;
      notes.Serialize(ar);
      return;
    }
    LoadingGuard guard(this);
    ar >> flags;
    ar >> child;
    ownsChild = Claim(child);
    ar >> next;
    ownsNext = Claim(next);
    notes.Serialize(ar);
  }
};
IMPLEMENT_SERIAL(FuzzNode, CObject, 2)

namespace {

volatile size_t g_sink;

// Walks what was loaded, following references (which may form cycles) once each.
void Walk(const CObject* object, std::set<const CObject*>& seen) {
  if (object == nullptr || !seen.insert(object).second) return;
  g_sink = g_sink + reinterpret_cast<size_t>(object->GetRuntimeClass()->m_lpszClassName);
  if (const auto* node = dynamic_cast<const FuzzNode*>(object)) {
    g_sink = g_sink + node->flags + static_cast<size_t>(node->notes.GetCount());
    Walk(node->child, seen);
    Walk(node->next, seen);
  } else if (const auto* leaf = dynamic_cast<const FuzzLeaf*>(object)) {
    g_sink = g_sink + leaf->id + static_cast<size_t>(leaf->name.GetLength()) +
             static_cast<size_t>(leaf->widths.GetSize() + leaf->labels.GetSize());
  }
}

template <class T>
void Value(CArchive& ar) {
  T v{};
  ar >> v;
  g_sink = g_sink + sizeof v;
}

void ReadItems(CArchive& ar, std::vector<CObject*>& roots) {
  for (;;) {
    BYTE op;
    if (ar.Read(&op, 1) != 1) return;
    switch (op % 20) {
      case 0: Value<BYTE>(ar); break;
      case 1: Value<WORD>(ar); break;
      case 2: Value<short>(ar); break;
      case 3: Value<DWORD>(ar); break;
      case 4: Value<LONG>(ar); break;
      case 5: Value<ULONGLONG>(ar); break;
      case 6: Value<LONGLONG>(ar); break;
      case 7: Value<float>(ar); break;
      case 8: Value<double>(ar); break;
      case 9:
        Value<bool>(ar);
        Value<char16_t>(ar);
        Value<char>(ar);
        break;
      case 10: g_sink = g_sink + ar.ReadCount(); break;
      case 11: {
        CString text;
        ar >> text;
        g_sink = g_sink + static_cast<size_t>(text.GetLength());
        break;
      }
      case 12: {
        CString line;
        ar.ReadString(line);
        break;
      }
      case 13: {
        // A raw block with its byte count, as the toolbar records keep their images.
        DWORD count;
        ar >> count;
        BYTE block[256];
        ar.Read(block, count % sizeof block);
        break;
      }
      case 14: {
        CStringArray texts;
        texts.Serialize(ar);
        break;
      }
      case 15: {
        CWordArray words;
        words.Serialize(ar);
        CDWordArray dwords;
        dwords.Serialize(ar);
        break;
      }
      case 16: {
        CStringList list;
        list.Serialize(ar);
        CByteArray bytes;
        bytes.Serialize(ar);
        break;
      }
      case 17: {
        UINT schema = 0;
        DWORD tag = 0;
        ar.ReadClass(RUNTIME_CLASS(CObject), &schema, &tag);
        break;
      }
      case 18: {
        FuzzNode* node = nullptr;
        ar >> node;
        if (Claim(node)) roots.push_back(node);
        break;
      }
      default: {
        CObject* object = nullptr;
        ar >> object;
        if (Claim(object)) roots.push_back(object);
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x100000) return 0;
  std::vector<CObject*> roots;
  {
    CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
    CArchive ar(&file, CArchive::load);
    bool whole = true;
    try {
      ReadItems(ar, roots);
    } catch (CArchiveException* e) {
      whole = false;
      char message[256];
      e->GetErrorMessage(message, sizeof message);
      e->Delete();
    } catch (CException* e) {
      // Memory and argument faults from a damaged count are answers too.
      whole = false;
      e->Delete();
    }
    // After a failed load what the archive handed out is whole; what it was building when
    // it failed it has deleted itself.
    if (whole) {
      std::set<const CObject*> seen;
      for (CObject* root : roots) Walk(root, seen);
    }
    ar.Abort();
  }
  for (CObject* root : roots) Release(root);
  if (!g_claimed.empty() || !g_loading.empty()) std::abort();  // an object left over
  return 0;
}
