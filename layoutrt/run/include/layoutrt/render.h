// The renderer family of HTML publishing: an implementation per output kind that spells the
// style items of an element (a style sheet, or HTML attributes and inline tags), directors that
// know which items each kind of object has, and the builder that makes them for a publishing run
// and loads an object's values.
//
// A run measures first (null buffers, the answers summed), then writes the same calls into a
// buffer of that size. Every write is checked against the end of the buffer the run was given
// (SetOutputLimit): what would not fit is not written and the run is marked overflowed.
#pragma once
#include <cstdint>
#include <string>

#include "coresvc/fonts.h"
#include "layoutrt/layoutrt.h"

struct FormBox;
struct FormField;
struct FormBitmap;
struct FormRecord;
struct FormTable;
struct FormHeader;
struct FormMultiRecord;

namespace layoutrt {
struct ReportBand;

constexpr std::uint32_t kRenderNone = 0xFFFFFFFFu;  // no colour

// The values of the object being published.
struct RenderValues {
  bool block = false;
  const char* element = nullptr;  // the director's element name, or null
  bool hidden = false;
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  FormFrame frame{5, kRenderNone, 0};
  FontId font = 0;
  std::uint32_t textColour = kRenderNone, background = kRenderNone;
  std::uint8_t alignment = 0, lineSpacing = 0;
  std::int32_t spacingX = 0, spacingY = 0;
  std::int32_t referenceWidth = 0;
};

class LRTAPI RendererImplementation {
 public:
  RendererImplementation(int type, UIManager* document);
  virtual ~RendererImplementation();
  virtual int GenerateHeader(char* buffer);
  virtual int GenerateFooter();
  virtual int ElementHead(char* buffer);
  virtual int ElementTail(char* buffer);
  virtual int CloseBlock(char* buffer);
  virtual int InitHeader(char* buffer);
  virtual int WriteWidth(char* buffer, int percent);
  virtual int WriteHeight(char* buffer);
  virtual int WritePosition(char* buffer, int absolute);
  virtual int WriteBorder(char* buffer);
  virtual int WriteHidden(char* buffer);
  virtual int WriteFont(char* buffer);
  virtual int WriteColor(char* buffer);
  virtual int WriteBackground(char* buffer);
  virtual int WriteTextAlign(char* buffer);
  virtual int WriteLineHeight(char* buffer);

  // The start of the current element: its start position recorded, the pending attributes of
  // the renderer cleared.
  void BeginElement(char* buffer);
  int WritePendingAttributes(char* end);
  void SetPendingCellSpacing() { pendingCellSpacing_ = true; }
  void SetPendingBackground() { pendingBackground_ = true; }
  bool Fits(char* at, int n) {
    if (at && (!limit_ || at + n <= limit_)) return true;
    overflow_ = true;
    return false;
  }
  int type() const { return type_; }
  int mode() const { return mode_; }
  void SetWriteMode() { mode_ = 1; }
  RenderValues& values() { return v_; }
  bool overflowed() const { return overflow_; }
  void SetLimit(char* end) { limit_ = end; }
  char* limit() const { return limit_; }

  // Texts of the family.
  static void ColorToHex(std::uint32_t colour, char out[7]);
  int TwipsToPixel(std::int32_t twips) const;
  int PercentValue() const;

 protected:
  // Writes the bytes at the position in write mode (checked), answers their count.
  int Put(char* at, const char* text, int n);
  int Put(char* at, const char* text);
  // An attribute inserted behind the element name of the start tag that ends before end.
  int InsertAttribute(char* end, const char* text);
  int type_;
  int mode_ = 0;
  UIManager* document_;
  std::int32_t topMargin_ = 0;
  RenderValues v_;
  char* elementStart_ = nullptr;
  bool pendingCellSpacing_ = false, pendingBackground_ = false;
  bool overflow_ = false;
  char* limit_ = nullptr;
};

class LRTAPI Renderer {
 public:
  explicit Renderer(RendererImplementation* implementation) : impl_(implementation) {}
  virtual ~Renderer() = default;
  virtual int WriteAttributes(char* buffer) { return 0; }
  virtual bool IsBlockElement() const { return false; }
  virtual bool IsRelativelyPositioned() const { return false; }
  virtual const char* ElementName() const { return nullptr; }

  int GenerateHead(char* buffer);
  int GenerateTail(char* buffer);
  int CloseBlockElement(char* buffer);
  int GenerateHeader(char* buffer) { return impl_->GenerateHeader(buffer); }
  int GenerateFooter() { return impl_->GenerateFooter(); }
  int initHeader(char* buffer) { return impl_->InitHeader(buffer); }
  static void ResetInstance() {}
  void SetRendererImplementation(RendererImplementation* implementation) { impl_ = implementation; }
  RendererImplementation* implementation() const { return impl_; }

  static std::int32_t iNoPosition, iRelativePosition;

 protected:
  RendererImplementation* impl_;
};

class LRTAPI RendererBuilder {
 public:
  static constexpr int NUM_TYPES_OF_UIOBJECTS = 14;
  // Directors by index.
  enum Director {
    kDefault = 0,
    kBitmap,
    kBox,
    kGraph,
    kField,
    kDocument,
    kFieldTable,
    kMultiRecord,
    kRecordTable,
    kBand,
    kTableFrame,
    kHeaderCell,
    kRow,
    kText
  };
  static Renderer* CreateInstance(int type, UIManager* document);
  static void ResetInstance();
  static void DestroyInstance();
  static int GetDefaultRendererType() { return DefaultRendererType; }
  static void SetDefaultRendererType(int type) { DefaultRendererType = type; }
  // Every write of the run stays before end (null: unchecked, for callers that sized exactly).
  static void SetOutputLimit(char* end);
  // The limit in force, for a writer that writes into a buffer of its own and then gives the
  // caller's back.
  static char* OutputLimit();
  static bool Overflowed();
  // Whether n bytes may be written at the position in this run (marks the run overflowed when
  // not); true outside a run.
  static bool Fits(char* at, int n);

  // The director for an object, its values loaded into the implementation.
  static Renderer* GetInstance(int director, const RenderValues& values);
  static Renderer* GetInstance(ReportBand* band);
  static Renderer* GetInstance(FormBox* box);
  static Renderer* GetInstance(FormField* field, int asTable);
  static Renderer* GetInstance(FormBitmap* bitmap);
  static Renderer* GetInstance(FormRecord* record, int asTable);
  static Renderer* GetInstance(FormTable* table);
  static Renderer* GetInstance(FormHeader* header);
  static Renderer* GetInstance(FormHeader* header, int column);
  static Renderer* GetInstance(FormMultiRecord* multi);
  static Renderer* GetInstance(UIManager* document);

  static RendererImplementation* instance;
  static Renderer** directors;
  static int DefaultRendererType;

 private:
  RendererBuilder() = default;
  ~RendererBuilder() = default;
};

// A text inside an attribute's double quotes: the quote, the ampersand and the angle brackets
// as character references.
LRTAPI std::string RMattributeText(const char* text);

// The band tag writer's current renderer: the band's director, its head, tail and close.
LRTAPI Renderer* RMselectBandRenderer(ReportBand* band);
LRTAPI int RMbandGenerateHead(char* buffer);
LRTAPI int RMbandGenerateTail(char* buffer);
LRTAPI int RMbandCloseBlockElement(char* buffer);
}  // namespace layoutrt
