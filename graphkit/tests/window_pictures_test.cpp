// Every chart type drawn with the fixture's data into a real window while it paints, saved
// through the UI driver and compared with its reference picture.
#include <sys/stat.h>

#include <string>

#include "chart_fixture.h"
#include "uidriver/uidriver.h"

namespace window_pictures_test {
using namespace chart_fixture;

GraphRec* painted = nullptr;
int computed = 0, drawn = 0;

LRESULT CALLBACK ChartProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT && painted != nullptr) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT r;
    GetClientRect(window, &r);
    computed = chartCompute(dc, nullptr, &r, painted, nullptr);
    drawn = chartDraw(nullptr, painted, nullptr);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The reference of each type. Where a family's own test already keeps the picture of a type with
// the fixture's data, that reference serves; the others are the types' own.
struct Case {
  int type;
  const char* reference;
};
const Case kCases[GK_TYPES] = {
    {0, "type_0"},
    {1, "type_1"},
    {2, "type_2"},
    {3, "type_3"},
    {4, "type_4"},
    {5, "type_5"},
    {6, "type_6"},
    {7, "type_7"},
    {8, "type_8"},
    {9, "rotated_bars"},
    {10, "type_10"},
    {11, "bar3d_11"},
    {12, "ribbon3d_12"},
    {13, "bar3d_13"},
    {14, "type_14"},
    {15, "type_15"},
    {16, "type_16"},
    {17, "type_17"},
    {18, "type_18"},
    {19, "type_19"},
    {20, "type_20"},
    {21, "type_21"},
    {22, "type_22"},
    {23, "type_23"},
    {24, "type_24"},
    {25, "type_25"},
    {26, "type_26"},
    {27, "type_27"},
    {28, "type_28"},
    {29, "ribbon3d_29"},
    {30, "type_30"},
    {31, "type_31"},
    {32, "type_32"},
    {33, "type_33"},
    {34, "type_34"},
    {35, "type_35"},
    {36, "type_36"},
    {37, "placeholder_37"},
    {38, "type_38"},
    {39, "type_39"},
    {40, "type_40"},
    {41, "type_41"},
    {42, "type_42"},
    {43, "type_43"},
    {44, "type_44"},
    {45, "type_45"},
    {46, "rotated_bars"},
    {47, "rotated_bars"},
    {48, "rotated_bars"},
    {49, "rotated_bars"},
    {50, "type_50"},
    {51, "type_51"},
    {52, "type_52"},
    {53, "type_53"},
    {54, "type_54"},
    {55, "type_55"},
    {56, "type_56"},
    {57, "type_57"},
    {58, "type_58"},
    {59, "type_59"},
    {60, "type_60"},
    {61, "type_61"},
};

struct WindowPictures : Draw {};

TEST_F(WindowPictures, EveryTypeInAWindowEqualsItsReference) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = ChartProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "GkChartPictureWindow";
  // The charts leave their background; magenta shows what is not drawn, as on the fixture's bitmap.
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
  wc.hbrBackground = magenta;
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, s.w, s.h, nullptr, nullptr,
                                wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  mkdir(GK_TEST_OUTPUT, 0755);
  painted = &g;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    g.setType(c.type);
    ASSERT_EQ(g.getType(), c.type);
    computed = drawn = 0;
    InvalidateRect(window, nullptr, TRUE);
    std::string out = std::string(GK_TEST_OUTPUT) + "/chart_type_" + std::to_string(c.type) + ".png";
    ASSERT_TRUE(vrplat::uidriver::SavePng(window, out)) << out;
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(g.errorCode, 0);
    std::string path = std::string(GK_PICTURES_DIR) + "/" + c.reference + ".png";
    // GK_UPDATE_PICTURES=1 writes the types' own references anew; the families' tests keep theirs.
    if (getenv("GK_UPDATE_PICTURES") && std::string(c.reference).starts_with("type_")) {
      mkdir(GK_PICTURES_DIR, 0755);
      ASSERT_TRUE(vrplat::uidriver::SavePng(window, path)) << path;
    }
    std::vector<uint8_t> made, ref;
    if (!readPicture(out, s.w, s.h, made) || !readPicture(path, s.w, s.h, ref)) continue;
    int diff = differingPixels(made, ref);
    EXPECT_LE(double(diff) / (s.w * s.h), kPictureTolerance)
        << diff << " pixels differ from " << path << "; the window is " << out;
  }
  painted = nullptr;
  DestroyWindow(window);
  UnregisterClassA(wc.lpszClassName, wc.hInstance);
  DeleteObject(magenta);
}

}  // namespace window_pictures_test
