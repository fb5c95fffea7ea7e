// The document's undo stack: the design steps done (to be taken back) and those taken back (to
// be done again), each kept by the document until a change that is not recorded, a save, a mode
// switch or the document's end forgets them.
#include <map>
#include <memory>
#include <vector>

#include "internal.h"

namespace layoutrt {
namespace {
struct UndoStacks {
  std::vector<std::unique_ptr<FMundoStep>> done, undone;
  bool running = false;  // a step is being taken back or done again
};
std::map<UIManager*, UndoStacks>& stacks() {
  static std::map<UIManager*, UndoStacks> all;
  return all;
}
}  // namespace

void FMforgetUndoSteps(UIManager* document) {
  auto& all = stacks();
  auto it = all.find(document);
  if (it == all.end() || it->second.running) return;
  // The steps go after the entry, so that a step's end that clears a stack finds none.
  UndoStacks gone = std::move(it->second);
  all.erase(it);
}
}  // namespace layoutrt

using namespace layoutrt;

void FMpushUndoStep(UIManager* document, FMundoStep* step) {
  std::unique_ptr<FMundoStep> kept(step);
  if (!kept || !FMrecord(document)) return;
  UndoStacks& s = stacks()[document];
  if (s.running) return;
  std::vector<std::unique_ptr<FMundoStep>> forgotten = std::move(s.undone);
  s.undone.clear();
  s.done.push_back(std::move(kept));
}

int FMundoOrRedo(UIManager* document, int redo) {
  auto it = stacks().find(document);
  if (it == stacks().end()) return 0;
  UndoStacks& s = it->second;
  auto& from = redo ? s.undone : s.done;
  if (from.empty() || s.running) return 0;
  std::unique_ptr<FMundoStep> step = std::move(from.back());
  from.pop_back();
  s.running = true;
  if (redo)
    step->redo(document);
  else
    step->undo(document);
  // The map may have grown while the step ran; the entry itself stays where it is.
  UndoStacks& after = stacks()[document];
  after.running = false;
  (redo ? after.done : after.undone).push_back(std::move(step));
  return 1;
}

int FMundoAvailable(UIManager* document, int redo) {
  auto it = stacks().find(document);
  if (it == stacks().end()) return 0;
  return (redo ? it->second.undone : it->second.done).empty() ? 0 : 1;
}
