// The shell's desktop folder, the system image lists and icons taken from a file's resources.
#include <windows.h>

#include "win32/commctrl.h"
#include "win32/shellapi.h"
#include "vrplat/lebytes.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

// The desktop folder: one object for the process, counted but never destroyed, since every
// caller may keep it as long as it likes.
class DesktopFolder : public IShellFolder {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!(iid == IID_IUnknown)) return E_NOINTERFACE;
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override { return ULONG(refs_ > 0 ? --refs_ : 0); }

 private:
  std::atomic<LONG> refs_{0};
};

DesktopFolder& Desktop() {
  static DesktopFolder* folder = new DesktopFolder;
  return *folder;
}

// The system image lists, small and large, made on first use with one blank image.
HIMAGELIST SystemList(bool small) {
  static std::once_flag once;
  static HIMAGELIST lists[2] = {};
  std::call_once(once, [] {
    for (int i = 0; i < 2; i++) {
      int cx = i ? 16 : 32;
      HIMAGELIST list = ImageList_Create(cx, cx, ILC_COLOR32 | ILC_MASK, 1, 4);
      if (list && !ImageList_SetImageCount(list, 1)) {
        ImageList_Destroy(list);
        list = nullptr;
      }
      lists[i] = list;
    }
  });
  return lists[small ? 1 : 0];
}

BOOL CALLBACK CollectIcon(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
  auto* names = reinterpret_cast<std::vector<ULONG_PTR>*>(param);
  // Names that are texts are kept only while the enumeration runs; only ids are taken.
  if (IS_INTRESOURCE(name)) names->push_back(reinterpret_cast<ULONG_PTR>(name));
  return TRUE;
}

// The icon resources of an .ICO file: its directory (reserved 0, type 1, a count of entries of 16
// bytes, each ending with the image's size and offset) and the images it names. Answers false
// for a file that is not an icon file.
struct IconFileImage {
  DWORD size, offset;
};
bool ReadIconFile(LPCSTR file, std::vector<BYTE>& bytes, std::vector<IconFileImage>& images) {
  HANDLE h = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(h, nullptr);
  bool read = size != INVALID_FILE_SIZE && size >= 6 && size <= (64u << 20);
  if (read) {
    bytes.resize(size);
    DWORD got = 0;
    read = ReadFile(h, bytes.data(), size, &got, nullptr) && got == size;
  }
  CloseHandle(h);
  if (!read || vrplat::le::Get16(&bytes[0]) != 0 || vrplat::le::Get16(&bytes[2]) != 1) return false;
  const std::size_t count = vrplat::le::Get16(&bytes[4]);
  if (6 + 16 * count > bytes.size()) return false;
  for (std::size_t i = 0; i < count; i++) {
    const BYTE* entry = &bytes[6 + 16 * i];
    const IconFileImage image{vrplat::le::Get32(entry + 8), vrplat::le::Get32(entry + 12)};
    if (image.size == 0 || image.offset > bytes.size() || image.size > bytes.size() - image.offset) return false;
    images.push_back(image);
  }
  return true;
}

}  // namespace

extern "C" {

WINBASEAPI HRESULT WINAPI SHGetDesktopFolder(IShellFolder** folder) {
  if (!folder) return E_INVALIDARG;
  Desktop().AddRef();
  *folder = &Desktop();
  return S_OK;
}

WINBASEAPI DWORD_PTR WINAPI SHGetFileInfoA(LPCSTR path, DWORD, SHFILEINFOA* info, UINT size, UINT flags) {
  if (!path || !info || size < sizeof(SHFILEINFOA)) return 0;
  if (!(flags & SHGFI_SYSICONINDEX)) return 0;
  HIMAGELIST list = SystemList(flags & SHGFI_SMALLICON);
  if (!list) return 0;
  info->iIcon = 0;
  return reinterpret_cast<DWORD_PTR>(list);
}

// An icon of an .ICO file or of a library's resources by its index; index -1 counts them. A file
// that is neither answers 1; an index past the last icon answers none.
WINBASEAPI HICON WINAPI ExtractIconA(HINSTANCE, LPCSTR file, UINT index) {
  const HICON kNotAnIconFile = reinterpret_cast<HICON>(std::uintptr_t(1));
  if (!file) return kNotAnIconFile;
  std::vector<BYTE> bytes;
  std::vector<IconFileImage> images;
  if (ReadIconFile(file, bytes, images)) {
    if (index == UINT(-1)) return reinterpret_cast<HICON>(images.size());
    if (index >= images.size()) return nullptr;
    const IconFileImage& image = images[index];
    return CreateIconFromResourceEx(bytes.data() + image.offset, image.size, TRUE, 0x00030000, 0, 0, 0);
  }
  const UINT count = ExtractIconExA(file, -1, nullptr, nullptr, 0);
  if (count == 0) return kNotAnIconFile;
  if (index == UINT(-1)) return reinterpret_cast<HICON>(std::uintptr_t(count));
  HICON icon = nullptr;
  if (index >= count || ExtractIconExA(file, int(index), &icon, nullptr, 1) != 1) return nullptr;
  return icon;
}

WINBASEAPI UINT WINAPI ExtractIconExA(LPCSTR file, int index, HICON* large, HICON* small, UINT count) {
  if (!file) return 0;
  HMODULE module = LoadLibraryExA(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 0;
  std::vector<ULONG_PTR> names;
  EnumResourceNamesA(module, RT_GROUP_ICON, CollectIcon, reinterpret_cast<LONG_PTR>(&names));
  UINT done = 0;
  if (index == -1 && !large && !small) {
    done = UINT(names.size());
  } else if (index >= 0) {
    for (UINT i = 0; i < count && size_t(index) + i < names.size(); i++) {
      LPCSTR name = reinterpret_cast<LPCSTR>(names[size_t(index) + i]);
      if (large) large[i] = static_cast<HICON>(LoadImageA(module, name, IMAGE_ICON, 32, 32, 0));
      if (small) small[i] = static_cast<HICON>(LoadImageA(module, name, IMAGE_ICON, 16, 16, 0));
      done++;
    }
  }
  FreeLibrary(module);
  return done;
}

}  // extern "C"
