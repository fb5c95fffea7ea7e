// What the executor's tests share: the byte-code assembler, the small world of forms and objects
// behind the form services, and the test desktop.
#include "testsupport/exectest.h"

namespace kxtest {

namespace {
// The service lambdas capture nothing, so they reach the test's data through this static pointer,
// which is null while no World lives.
World* W() { return World::current(); }
// Null both for an unknown handle and when there is no current world; most services turn that into
// 0 or nullptr.
World::Object* O(std::uint32_t h) { return W() ? W()->find(h) : nullptr; }
}  // namespace

World::World() {
  current() = this;
  services.managerOf = [](std::uint32_t o) -> std::uint32_t { return O(o) ? O(o)->manager : 0; };
  services.containerOf = [](std::uint32_t o) -> std::uint32_t { return O(o) ? O(o)->container : 0; };
  services.objectFlags = [](std::uint32_t o) -> std::uint32_t { return O(o) ? O(o)->flags : 0; };
  services.classType = [](std::uint32_t o) -> int { return O(o) ? O(o)->classType : 0; };
  services.objectName = [](std::uint32_t o) -> const char* { return O(o) ? O(o)->name.c_str() : nullptr; };
  services.methodOf = [](std::uint32_t o, int id) -> const kelCompiledMethod* {
    // Counted before the object is looked up, so a lookup that finds nothing counts too.
    ++W()->lookups;
    auto* x = O(o);
    if (!x) return nullptr;
    auto it = x->methods.find(id);
    return it == x->methods.end() ? nullptr : it->second;
  };
  services.designate = [](kelDatum* v, std::uint32_t) -> std::uint32_t {
    // The test's UIObject values hold the object handle in their first state word.
    std::uint32_t h;
    // The state word lies directly behind the kelDatum header; a handle that names no object in
    // the world gives 0.
    std::memcpy(&h, reinterpret_cast<std::uint8_t*>(v) + sizeof(kelDatum), 4);
    return O(h) ? h : 0;
  };
  services.methodByName = [](std::uint32_t o, const char* name, std::size_t length) -> const kelCompiledMethod* {
    ++W()->nameLookups;
    auto* x = O(o);
    if (!x) return nullptr;
    // The name is taken by its length, so it needs no terminator, and it must match exactly, case
    // included.
    auto it = x->named.find(std::string(name, length));
    return it == x->named.end() ? nullptr : it->second;
  };
  services.methodName = [](std::uint32_t, int id) -> const char* { return id == 7 ? "pushButton" : nullptr; };
  services.environmentOf = [](std::uint32_t d) -> kelEnvironment* { return O(d) ? O(d)->env : nullptr; };
  services.setEnvironment = [](std::uint32_t d, kelEnvironment* e) {
    if (O(d)) O(d)->env = e;
  };
  services.appOf = [](std::uint32_t d) -> APInfo* { return O(d) ? W()->app : nullptr; };
  services.sessionOf = [](std::uint32_t) -> void* { return nullptr; };
  services.windowOf = [](std::uint32_t d) -> HWND { return O(d) ? W()->window : nullptr; };
  // This hands out the address of a field inside a std::map node, which stays valid while other
  // objects are added.
  services.modeWord = [](std::uint32_t d) -> std::uint32_t* { return O(d) ? &O(d)->mode : nullptr; };
  services.documentFlags = [](std::uint32_t d) -> std::uint32_t* { return O(d) ? &O(d)->docFlags : nullptr; };
  services.scriptingWord = [](std::uint32_t d) -> std::uint32_t* { return O(d) ? &O(d)->scripting : nullptr; };
  services.startCallback = [](std::uint32_t d) {
    // Starts count only for an object with hasStart set, while endCallback counts for any known
    // object.
    if (O(d) && O(d)->hasStart) ++O(d)->starts;
  };
  services.endCallback = [](std::uint32_t d) {
    if (O(d)) ++O(d)->ends;
  };
  services.designInfoFlags = [](std::uint32_t d) -> std::uint32_t* { return O(d) ? &O(d)->designInfo : nullptr; };
  // Recorded even when the target is no known object; the middle argument is dropped.
  services.deliverErrorEvent = [](std::uint32_t target, int, int code) { W()->errorEvents.push_back({target, code}); };
  services.timerEnable = [](HWND, int) -> int { return 0; };
  services.timerRelease = [](std::uint32_t) {};
}

std::uint32_t World::addForm(std::uint32_t h, const char* name) {
  Object& o = objects[h];
  // A form is its own manager, and addObject copies the container's manager: field 0x101 in form
  // 0x100 gets 0x100, and so does box 0x102 inside that field.
  o.manager = h, o.flags = 0x02, o.name = name, o.classType = 1;
  o.env = kelNewEnvironment(h);
  return h;
}

World::~World() {
  for (auto& [h, o] : objects) kelDeleteEnvironment(o.env);
  // A newer world may have taken the pointer, and it must stay current when an older one goes.
  if (current() == this) current() = nullptr;
}

void ExecTest::SetUp() {
  desk = new vrtest::TestDesktop();
  APinit(desk->window());
  world = new World();
  world->app = AppGetInfo();
  world->window = desk->window();
  kelSetFormServices(&world->services);
  kelRTLInitialize(desk->window());
  // Containers come first, because addObject reads the container's manager at once; a missing
  // container would be created blank, with manager 0.
  world->addForm(kForm, "#FORM1");
  world->addObject(kField, kForm, "field1");
  world->addObject(kBox, kField, "box1");
  // Every test uses the same handles, so methods cached under them for an earlier world must not
  // carry over.
  ResetMethodCache();
  clearControlBreakHit();
}

// Undoes SetUp roughly in reverse, and also finalizes any extra runtime starts the test left,
// until the count is 0.
void ExecTest::TearDown() {
  kelSetBreakPrompt(nullptr);
  kelSetMenuPresenter(nullptr);
  ClearErrorStack(app());
  ResetErrorStackCount(app(), 0);
  while (kelRTLStartCount() > 0) kelRTLFinalize(desk->window());
  // The services are a member of the world, so the executor must let go of them before the world
  // is deleted.
  kelSetFormServices(nullptr);
  delete world;
  // Needs the desktop's window, so the desktop is deleted last.
  APfini(desk->window());
  delete desk;
}

}  // namespace kxtest
