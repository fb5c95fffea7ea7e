// A drop target for the tests of dragging file objects: it takes what is dropped as a copy and
// keeps the names of the dropped file list (name: the first).
#pragma once
#include <windows.h>

#include "win32/oledrag.h"
#include "win32/shellapi.h"

#include <string>
#include <vector>

struct NameTarget : IDropTarget {
  std::string name;
  std::vector<std::string> names;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* e) override {
    *e = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* e) override {
    *e = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* e) override {
    FORMATETC f = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m = {};
    if (data->GetData(&f, &m) == S_OK) {
      auto drop = reinterpret_cast<HDROP>(m.hGlobal);
      for (UINT i = 0, n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0); i < n; i++) {
        char text[MAX_PATH] = {};
        DragQueryFileA(drop, i, text, sizeof text);
        names.push_back(text);
      }
      name = names.empty() ? std::string() : names[0];
      ReleaseStgMedium(&m);
    }
    *e = DROPEFFECT_COPY;
    return S_OK;
  }
};
