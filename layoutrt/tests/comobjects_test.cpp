// The engine's COM object base and connection points.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "comobjects.h"

using namespace layoutrt::com;

namespace {
constexpr IID kEvents = {0xF94BFB00, 0xD434, 0x11CE, {0xAC, 0x13, 0x00, 0x20, 0xAF, 0x3E, 0xFF, 0x2D}};
// Differs from kEvents only in the last digit of the first field, so an id comparison that skipped
// that field would take the two for one.
constexpr IID kOther = {0xF94BFB01, 0xD434, 0x11CE, {0xAC, 0x13, 0x00, 0x20, 0xAF, 0x3E, 0xFF, 0x2D}};

// A plain object of the base, with no interface of its own.
struct Plain final : ComObject {
  Plain(const char* name, IUnknown* outer = nullptr) : ComObject(name, outer) {}
  // Refuses each id and leaves the out pointer alone. The tests still get IUnknown and a cleared
  // pointer, so both must come from the base's QueryInterface, not from here.
  HRESULT match(REFIID, void**) override { return E_NOINTERFACE; }
};

// A sink answering the events interface, counting its references.
struct Sink : IUnknown {
  // Starts at 1 for the test's own reference, so a connected sink shows 2 and a released one 1
  // again.
  ULONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == kEvents || iid == IID_IUnknown) {
      *out = this;
      ++refs;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Frees nothing at zero, because the sinks live on the stack and their counts are read after the
  // point is gone.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
};
}  // namespace

TEST(ComObjectTest, CountsAggregatesAndListsLiveObjects) {
  // Taken as a baseline, since the live count covers the whole process and other objects may
  // already exist.
  const long before = LiveComObjects();
  auto* o = new Plain("A");
  void* u = nullptr;
  ASSERT_EQ(S_OK, o->inner()->QueryInterface(IID_IUnknown, &u));
  EXPECT_EQ(o->inner(), u);
  EXPECT_EQ(2u, o->count());
  // Starts non-null so that the check below can tell a cleared pointer from an untouched one.
  void* none = &u;
  EXPECT_EQ(E_NOINTERFACE, o->inner()->QueryInterface(kOther, &none));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(before + 1, LiveComObjects());
  EXPECT_EQ(1u, o->inner()->Release());
  // u is the same pointer as o->inner(), so both releases lower one count: 2, 1, then 0, which
  // frees the object.
  EXPECT_EQ(0u, static_cast<IUnknown*>(u)->Release());
  EXPECT_EQ(before, LiveComObjects());

  // An aggregated object hands out its outer object for IUnknown.
  Sink outer;
  auto* inner = new Plain(nullptr, &outer);
  EXPECT_STREQ("<unnamed>", inner->className());
  ASSERT_EQ(S_OK, inner->inner()->QueryInterface(IID_IUnknown, &u));
  EXPECT_EQ(static_cast<IUnknown*>(&outer), u);
  // The query is counted on the outer object (1 to 2) and not on the inner one, whose single
  // Release below therefore reaches 0.
  EXPECT_EQ(2u, outer.refs);
  EXPECT_EQ(0u, inner->inner()->Release());
}

TEST(ComObjectTest, ReportListsNewestFirst) {
  // Must be a writable array, because mkdtemp replaces the X's in place.
  char dir[] = "/tmp/comreportXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  // The report is written under the Vandrel folder, not in the current folder.
  const char* home = getenv("VANDREL_HOME");
  // Copied because the setenv below may invalidate the pointer getenv returned.
  const std::string oldHome = home ? home : "";
  setenv("VANDREL_HOME", dir, 1);
  const long before = LiveComObjects();
  auto* a = new Plain("A");
  auto* b = new Plain("B");
  auto* c = new Plain("C");
  EXPECT_EQ(1, ComObjectReport("test"));
  b->inner()->Release();  // leaving from the middle keeps the list whole
  EXPECT_EQ(1, ComObjectReport("again"));
  c->inner()->Release();
  a->inner()->Release();
  std::ifstream in(std::string(dir) + "/comobjects.log");
  std::stringstream text;
  text << in.rdbuf();
  std::string lines[7];
  for (std::string& l : lines) std::getline(text, l);
  const long n = before + 3;
  EXPECT_EQ("test reports " + std::to_string(n) + " unfreed ComObjects", lines[0]);
  EXPECT_EQ("    Unfreed Classname: C", lines[1]);
  EXPECT_EQ("    Unfreed Classname: B", lines[2]);
  EXPECT_EQ("    Unfreed Classname: A", lines[3]);
  if (before == 0) {
    EXPECT_EQ("again reports 2 unfreed ComObjects", lines[4]);
    EXPECT_EQ("    Unfreed Classname: C", lines[5]);
    EXPECT_EQ("    Unfreed Classname: A", lines[6]);
  }
  if (home) setenv("VANDREL_HOME", oldHome.c_str(), 1);
  else unsetenv("VANDREL_HOME");
  std::remove((std::string(dir) + "/comobjects.log").c_str());
  // rmdir removes only an empty directory, so the log has to go first.
  rmdir(dir);
}

TEST(ConnectionPointTest, TwentyFiveConnectionsAndCookies) {
  auto* point = new ConnectionPoint(nullptr, kEvents);
  // One more sink than the point has room for.
  Sink sinks[26];
  DWORD cookies[26] = {};
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(S_OK, point->Advise(&sinks[i], &cookies[i]));
    EXPECT_EQ(DWORD(i + 1), cookies[i]);
  }
  EXPECT_EQ(E_FAIL, point->Advise(&sinks[25], &cookies[25]));
  // A refused connection must leave no reference behind on the sink.
  EXPECT_EQ(1u, sinks[25].refs);
  EXPECT_EQ(E_FAIL, point->Advise(nullptr, &cookies[25]));
  EXPECT_EQ(E_FAIL, point->Unadvise(0));
  EXPECT_EQ(E_FAIL, point->Unadvise(26));

  // A freed entry is taken first, and its cookie is its index plus 1.
  ASSERT_EQ(S_OK, point->Unadvise(7));
  EXPECT_EQ(1u, sinks[6].refs);
  // The entry is already empty, so its cookie is refused and the sink isn't released twice.
  EXPECT_EQ(E_FAIL, point->Unadvise(7));
  ASSERT_EQ(S_OK, point->Advise(&sinks[25], &cookies[25]));
  EXPECT_EQ(7u, cookies[25]);
  EXPECT_EQ(2u, sinks[0].refs);  // the earlier connections still hold their sinks

  // A sink that does not answer the interface gets the query's error.
  struct Deaf : Sink {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
      *out = nullptr;
      return E_NOINTERFACE;
    }
  } deaf;
  // The point is full again here; without a free entry Advise would fail with E_FAIL for lack of
  // room instead of the query's error.
  ASSERT_EQ(S_OK, point->Unadvise(3));
  DWORD c = 0;
  EXPECT_EQ(E_NOINTERFACE, point->Advise(&deaf, &c));
  point->inner()->Release();
  // Sinks 2 and 6 were released by Unadvise; the other 24 are released only when the point is
  // freed.
  for (Sink& s : sinks) EXPECT_EQ(1u, s.refs);
}

TEST(ConnectionPointTest, EnumeratorsWalkTheTakenEntries) {
  auto* point = new ConnectionPoint(nullptr, kEvents);
  Sink s[4];
  DWORD cookie[4];
  for (int i = 0; i < 4; ++i) ASSERT_EQ(S_OK, point->Advise(&s[i], &cookie[i]));
  point->Unadvise(cookie[1]);
  point->Unadvise(cookie[2]);

  IEnumConnections* e = nullptr;
  ASSERT_EQ(S_OK, point->EnumConnections(&e));
  CONNECTDATA got[5] = {};
  ULONG fetched = 99;
  // Next answers S_OK with 2 of 5 entries, and below with none, so a caller has to stop on fetched
  // and not on the result.
  EXPECT_EQ(S_OK, e->Next(5, got, &fetched));
  ASSERT_EQ(2u, fetched);
  EXPECT_EQ(static_cast<IUnknown*>(&s[0]), got[0].pUnk);
  EXPECT_EQ(cookie[0], got[0].dwCookie);
  EXPECT_EQ(static_cast<IUnknown*>(&s[3]), got[1].pUnk);
  EXPECT_EQ(cookie[3], got[1].dwCookie);
  // Each sink handed out carries a reference of its own, which the caller gives back.
  EXPECT_EQ(3u, s[0].refs);
  EXPECT_EQ(3u, s[3].refs);
  got[0].pUnk->Release();
  got[1].pUnk->Release();
  EXPECT_EQ(S_OK, e->Next(1, got, &fetched));
  EXPECT_EQ(0u, fetched);
  // A clone keeps the position; Reset starts over.
  e->Reset();
  // Passes the entry of s[0]; the next taken one is that of s[3], as the two between were freed.
  e->Skip(1);
  IEnumConnections* copy = nullptr;
  ASSERT_EQ(S_OK, e->Clone(&copy));
  EXPECT_EQ(S_OK, copy->Next(1, got, &fetched));
  EXPECT_EQ(1u, fetched);
  EXPECT_EQ(cookie[3], got[0].dwCookie);
  got[0].pUnk->Release();
  void* self = nullptr;
  ASSERT_EQ(S_OK, copy->QueryInterface(IID_IEnumConnections, &self));
  EXPECT_EQ(static_cast<void*>(copy), self);
  // Two releases: one for the Clone, one for the reference QueryInterface added through self.
  copy->Release();
  copy->Release();
  const long live = LiveComObjects();
  e->Release();  // the last reference frees it, and it gives back its point
  // Only the enumerator goes; the point lives on through its creator's reference, released next.
  EXPECT_EQ(live - 1, LiveComObjects());
  point->inner()->Release();
}

TEST(ConnectionPointTest, ContainerFindsAndEnumeratesPoints) {
  const long before = LiveComObjects();
  auto* container = new CPContainer(nullptr);
  auto* a = new ConnectionPoint(nullptr, kEvents);
  auto* b = new ConnectionPoint(nullptr, kOther);
  ASSERT_EQ(1, container->add(a));
  ASSERT_EQ(1, container->add(b));
  IConnectionPointContainer* back = nullptr;
  ASSERT_EQ(S_OK, a->GetConnectionPointContainer(&back));
  EXPECT_EQ(static_cast<IConnectionPointContainer*>(container), back);
  // The container came back with a reference of its own; keeping it would leave the container
  // alive at the final count.
  back->Release();

  IConnectionPoint* found = nullptr;
  ASSERT_EQ(S_OK, container->FindConnectionPoint(kOther, &found));
  EXPECT_EQ(static_cast<IConnectionPoint*>(b), found);
  IID iid{};
  found->GetConnectionInterface(&iid);
  EXPECT_TRUE(iid == kOther);
  found->Release();
  constexpr IID kNone = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(E_FAIL, container->FindConnectionPoint(kNone, &found));
  // found still held b's pointer from the earlier lookup, so a failed search has to clear it.
  EXPECT_EQ(nullptr, found);

  IEnumConnectionPoints* e = nullptr;
  ASSERT_EQ(S_OK, container->EnumConnectionPoints(&e));
  IConnectionPoint* got[3] = {};
  ULONG fetched = 0;
  EXPECT_EQ(S_OK, e->Next(3, got, &fetched));
  EXPECT_EQ(2u, fetched);
  EXPECT_EQ(static_cast<IConnectionPoint*>(a), got[0]);
  EXPECT_EQ(static_cast<IConnectionPoint*>(b), got[1]);
  EXPECT_EQ(nullptr, got[2]);
  got[0]->Release();
  got[1]->Release();
  e->Release();

  // Two slots are taken, so the loop fills the rest with the same point; duplicates are accepted,
  // and only a full container answers 0.
  for (int i = 2; i < kConnectionSlots; ++i) ASSERT_EQ(1, container->add(a));
  EXPECT_EQ(0, container->add(b));
  a->inner()->Release();
  b->inner()->Release();
  container->inner()->Release();
  // Holds only if the container leaves no reference on its points, though a stands in every slot
  // but one.
  EXPECT_EQ(before, LiveComObjects());
}
