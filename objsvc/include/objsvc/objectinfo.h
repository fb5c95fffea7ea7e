// The compile record of one object: the object a compile request is about and the chain of its
// containers, through which the compiler names the object a method belongs to.
#pragma once
#include <string>
#include <vector>

#include "objsvc/objsvc.h"

class OBJAPI UIObjectInfo {
 public:
  UIObjectInfo();
  // Rebuilds the record for an object: the chain is the object followed by each container up to
  // the outermost (or up to and including `top` when given).
  void setUIObject(UIObject* o, const UIObject* top = nullptr);
  // Names the record by a constant name instead of the chain.
  void setConstName(const char* text);
  // 1 when named by a constant, else the length of the chain.
  int depth() const;
  // The name at a depth counted from the outermost container: the constant name when named;
  // otherwise that object's name, upper-cased, with the generated name of a new form's design
  // replaced by the one the compiled module knows it by. Empty past the chain.
  std::string nameAt(int depth) const;
  // The names from the outermost container inwards.
  std::vector<std::string> path() const;

  UIObject* object() const { return chain_.empty() ? nullptr : chain_.front(); }
  const char* className() const { return className_; }
  bool named() const { return named_; }

 private:
  bool named_ = false;
  char constName_[257] = {};
  char className_[257] = {};
  std::vector<UIObject*> chain_;  // the object first, the outermost container last
};
