// The engine's callbacks: the input request and its "Information Requested" dialog, the
// formatted-memo text locator, and the BLOB converter, a resumable state machine that asks
// the engine for one operation at a time.
#include "dbcallback.h"

#include <cstring>
#include <map>
#include <string>

#include "coresvc/apputil.h"
#include "dbengine.h"
#include "dbprompt.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "vrplat/lebytes.h"

using coresvc::db::CopyText;
using coresvc::db::Engine;

namespace {

// ---- References -----------------------------------------------------------------------------

// A reference is a block number (high 16 bits) and an offset into the block (low 16 bits).
// Block numbers are not given again while the counter has not gone round, so that a
// reference to freed memory names nothing.
struct Block {
  BYTE* base;
  DWORD size;
};
// Holds the memory that the engine may reach by reference. A block must be dropped here before its
// memory is freed, or VNMcallbackData would still hand out the old address.
std::map<WORD, Block> blocks;
WORD nextBlock = 1;

// Answers 0 for a null base or when all 65535 numbers are taken. The counter steps from 65535 back
// to 1, and numbers still in use are passed over, so 0 stays free to mean no block.
WORD AddBlock(BYTE* base, DWORD size) {
  if (!base) return 0;
  for (int tries = 0; tries < 0x10000; ++tries) {
    WORD id = nextBlock++;
    if (!nextBlock) nextBlock = 1;
    if (id && !blocks.count(id)) {
      blocks[id] = {base, size};
      return id;
    }
  }
  return 0;
}

void DropBlock(WORD id) { blocks.erase(id); }

// Block 3 with offset 8 gives 0x00030008. Block 0 gives reference 0 whatever the offset, and
// VNMcallbackData answers null for it because no block has that number.
DWORD Ref(WORD block, DWORD offset) { return block ? DWORD(block) << 16 | (offset & 0xFFFF) : 0; }

// Function references are plain small numbers that VNMcallbackCall switches on, not block
// references.
enum : DWORD { kConverterFn = 1, kHeaderReaderFn = 2 };

using vrplat::le::Get16;
using vrplat::le::Get32;
using vrplat::le::Put16;
using vrplat::le::Put32;

// ---- Input request --------------------------------------------------------------------------

void ShowChoiceHelp(HWND dialog, const VNMInputRequest* r) {
  // The selection counts from 1. A value outside 1 to 4 shows the first choice's help instead of
  // indexing past the four choices.
  int at = r->selected >= 1 && r->selected <= 4 ? r->selected - 1 : 0;
  char help[129];
  CopyText(help, r->choices[at].help, 128);
  SetDlgItemTextA(dialog, IDC_VNM_IRHELPTEXT, help);
}

// The request record arrives with WM_INITDIALOG and is kept in DWLP_USER. Messages sent before
// that find a null pointer there and fall through to FALSE without touching it. The user's answers
// are written straight into the record, so the engine reads them from there once the dialog
// closes.
INT_PTR CALLBACK InputRequestProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  VNMInputRequest* r = reinterpret_cast<VNMInputRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      r = reinterpret_cast<VNMInputRequest*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      CenterWindow(dialog);
      char text[129];
      CopyText(text, r->message, 128);
      SetDlgItemTextA(dialog, IDC_VNM_IRMESSAGE, text);
      // On entry the field says whether the engine offers the box at all; from here on it carries
      // the user's answer. That is why it is reset once it has been read.
      if (r->remember == 0)
        ShowWindow(GetDlgItem(dialog, IDC_VNM_IRREMEMBER), SW_HIDE);
      else
        r->remember = 0;  // the box starts unchecked
      // The dialog has four radio buttons, so a larger count is cut to four and the unused buttons
      // are hidden.
      int count = r->count < 4 ? r->count : 4;
      for (int i = 0; i < 4; ++i) {
        HWND button = GetDlgItem(dialog, IDC_VNM_IRCHOICE + i);
        if (i < count) {
          char keyword[33];
          CopyText(keyword, r->choices[i].keyword, 32);
          SetWindowTextA(button, keyword);
        } else {
          ShowWindow(button, SW_HIDE);
        }
      }
      if (r->selected == 0) r->selected = 1;
      CheckRadioButton(dialog, IDC_VNM_IRCHOICE, IDC_VNM_IRCHOICE + 3, IDC_VNM_IRCHOICE + r->selected - 1);
      ShowChoiceHelp(dialog, r);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id >= IDC_VNM_IRCHOICE && id < IDC_VNM_IRCHOICE + 4 && HIWORD(wParam) == BN_CLICKED) {
        CheckRadioButton(dialog, IDC_VNM_IRCHOICE, IDC_VNM_IRCHOICE + 3, id);
        r->selected = WORD(id - IDC_VNM_IRMESSAGE);
        ShowChoiceHelp(dialog, r);
        return TRUE;
      }
      if (id == IDC_VNM_IRREMEMBER && HIWORD(wParam) == BN_CLICKED) {
        r->remember = r->remember ? 0 : 1;
        return TRUE;
      }
      if (id == IDOK || id == IDCANCEL) {
        // VNMinputRequestCallback takes 1 as answered and any other value as an abort.
        EndDialog(dialog, id == IDOK ? 1 : 0);
        return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

// ---- Memo text locator -----------------------------------------------------------------------

struct LocatorState {
  BYTE* bufferA = nullptr;
  BYTE* bufferB = nullptr;
  VNMMemoWindow* windowA = nullptr;
  VNMMemoWindow* windowB = nullptr;
  WORD blocks[4] = {};  // buffer A, buffer B, window A, window B
};
LocatorState locator;
VNMMemoLocator locatorRecord;

// References are dropped first, so none can resolve to memory that is about to be freed. It also
// runs on a state that is empty or half filled, as when an allocation fails during set-up.
void TearDownLocator() {
  for (WORD& b : locator.blocks) {
    DropBlock(b);
    b = 0;
  }
  fastfree(locator.bufferA);
  fastfree(locator.bufferB);
  fastfree(locator.windowA);
  fastfree(locator.windowB);
  locator = LocatorState();
}

// Works in two calls. With the window anywhere but at offset 0, it asks for the first eight bytes
// and answers 5. Called again with those bytes in the buffer, it moves the window onto the text
// and answers 5 once more. A header with two entries puts the text at 2 * 6 + 2 = 14. As that
// offset is never 0, a further call starts again at the header. -1 means there is no usable
// header.
LONG ReadMemoHeader(VNMMemoWindow* w) {
  if (!w) return -1;
  if (w->offset != 0) {
    w->offset = 0;
    w->length = 8;
    return 5;
  }
  const BYTE* b = VNMcallbackData(w->buffer);
  if (!b) return -1;
  WORD count = Get16(b);
  // The header is an entry count, then six bytes for each entry: a word that must be 0 in the
  // first one, and a 32-bit length, which for the first entry is the length of the text.
  if (count >= 1 && Get16(b + 2) == 0) {
    w->offset = DWORD(count) * 6 + 2;
    w->length = Get32(b + 4);
    return 5;
  }
  return -1;
}

// ---- BLOB converter ----------------------------------------------------------------------------

const DWORD kWork = 4096;

// All that must outlive one call of Convert, since the converter returns to the engine after each
// request. scanMask, endState and nextState are set by the choice of a converter, before the
// buffer exists; the rest belongs to one conversion. Several fields change their meaning with the
// conversion: total counts written text, holds the bytes after the text, or marks where an OLE
// stream starts.
struct BlobConvState {
  BYTE* work = nullptr;
  WORD workBlock = 0;
  WORD scanMask = 0;
  WORD segStart = 0;
  WORD scanPos = 0;
  WORD dataEnd = 0;
  WORD termLen = 0;  // also the entry count of a formatted-memo header
  WORD endState = 0;
  WORD savedByte = 0;
  DWORD remaining = 0;
  DWORD total = 0;
  BYTE* table = nullptr;
  WORD nextState = 0;
  WORD checksum = 0;
  DWORD oleFormat = 0;
  // The length of "dBaseObj" with its terminating zero, as stored in the object header.
  WORD dBaseObjText = 9;
  WORD classLen = 0;
  WORD presClassLen = 0;
  DWORD asked = 0;  // the byte count of the last read asked for
};
BlobConvState conv;
VNMBlobConvRequest convRecord;

// One row for each supported pair of types. first is the state the converter starts in, next the
// state that follows the table or length request, and end the state entered when the text is used
// up. Memo to formatted memo, for instance, runs 10, 11, 0 for a blank header, then 3 to 6 for the
// text, and ends through 7, which fills the header in.
struct ConvChoice {
  WORD source, target;  // VNM_FLD_SERVER + 1 stands for any type above 768
  WORD first, mask, end, next;
};
const WORD kAnyServer = VNM_FLD_SERVER + 1;
// The masks combine the scan results below: 0x62 is end of text, split and CR LF. 0x100 matches no
// result; the rows that have it go through states that copy without scanning.
const ConvChoice kChoices[] = {
    {VNM_FLD_MEMO, VNM_FLD_FMTMEMO, 10, 0x28, 7, 0},       {VNM_FLD_MEMO, VNM_FLD_DBMEMO, 10, 0x28, 42, 3},
    {VNM_FLD_MEMO, kAnyServer, 10, 0x100, 42, 13},         {VNM_FLD_FMTMEMO, VNM_FLD_MEMO, 10, 0x62, 42, 1},
    {VNM_FLD_FMTMEMO, VNM_FLD_FMTMEMO, 10, 0x100, 42, 16}, {VNM_FLD_FMTMEMO, VNM_FLD_DBMEMO, 10, 0x60, 42, 1},
    {VNM_FLD_FMTMEMO, kAnyServer, 10, 0x60, 42, 1},        {VNM_FLD_DBMEMO, VNM_FLD_MEMO, 10, 0x33, 42, 3},
    {VNM_FLD_DBMEMO, VNM_FLD_FMTMEMO, 10, 0x31, 7, 0},     {VNM_FLD_DBMEMO, kAnyServer, 9, 0x100, 42, 13},
    {VNM_FLD_OLE, VNM_FLD_DBOLE, 24, 0x100, 42, 25},       {VNM_FLD_DBOLE, VNM_FLD_OLE, 24, 0x100, 42, 36},
    {kAnyServer, VNM_FLD_MEMO, 10, 0x100, 42, 13},         {kAnyServer, VNM_FLD_FMTMEMO, 10, 0x31, 7, 0},
    {kAnyServer, VNM_FLD_DBMEMO, 24, 0x100, 42, 13},
};

WORD TypeClass(WORD type) { return type > VNM_FLD_SERVER ? kAnyServer : type; }

// Each result is a single bit, so that a row's mask can select the sequences that stop the scan.
// Those not selected stay in the text unchanged.
enum : WORD {
  kEndOfText = 0x40,
  kSoftReturn = 0x10,
  kLoneLineFeed = 0x08,
  kFormFeed = 0x80,
  kSplit = 0x20,
  kCrLf = 0x02,
  kLoneReturn = 0x04,
  kControl = 0x01,
};

// Finds the first control sequence of the scan mask from the scan position; the segment
// starts where the scan began. Answers the result with the scan position on the sequence,
// or 0 with the position at the end of the data.
WORD Scan(BlobConvState& s) {
  s.segStart = s.scanPos;
  const BYTE* w = s.work;
  for (WORD p = s.scanPos; p < s.dataEnd; ++p) {
    BYTE b = w[p];
    // Tab, 0x14 and 0x15 count as text. So does 0x8D by itself; it matters only when a line feed
    // follows, which is why the line feed branch looks one byte back.
    if (b >= 0x20 || b == 0x09 || b == 0x14 || b == 0x15) continue;
    WORD result, length = 1, at = p;
    if (b == 0 || b == 0x1A) {
      result = kEndOfText;
    } else if (b == 0x0A) {
      // The 0x8D must lie inside the current segment, because the position moves back onto it and
      // may not go before segStart.
      if ((s.scanMask & kSoftReturn) && p > s.segStart && w[p - 1] == 0x8D) {
        result = kSoftReturn;
        length = 2;
        at = WORD(p - 1);
      } else {
        result = kLoneLineFeed;
      }
    } else if (b == 0x0C) {
      result = kFormFeed;
    } else if (b == 0x0D) {
      // A return in the last byte cannot be told from the first half of a CR LF, so the caller
      // reads it again together with what follows.
      if (p + 1 == s.dataEnd && (s.scanMask & kCrLf))
        result = kSplit;
      else if (p + 1 < s.dataEnd && w[p + 1] == 0x0A) {
        result = kCrLf;
        length = 2;
      } else {
        result = kLoneReturn;
      }
    } else {
      result = kControl;
    }
    if (!(result & s.scanMask)) {
      // Without this step the line feed of an unselected CR LF would be met next and reported as a
      // lone one.
      if (length == 2) ++p;  // the whole sequence counts as text
      continue;
    }
    s.scanPos = at;
    s.termLen = length;
    return result;
  }
  // The same split for a soft return: 0x8D is the last byte of a full buffer, and its line feed
  // would come with the next piece.
  if ((s.scanMask & kSoftReturn) && s.dataEnd == kWork && w[kWork - 1] == 0x8D) {
    s.scanPos = WORD(kWork - 1);
    s.termLen = 1;
    return kSplit;
  }
  s.scanPos = s.dataEnd;
  return 0;
}

// Without a table the bytes pass unchanged, so callers need not test for one.
void Translate(BYTE* bytes, DWORD count) {
  if (!conv.table) return;
  for (DWORD i = 0; i < count; ++i) bytes[i] = conv.table[bytes[i]];
}

// Fills the record with one request and the state to resume in. count holds the size asked for
// here and, when the converter is called again after a read, the number of bytes that arrived.
DWORD Ask(VNMBlobConvRequest* r, DWORD op, DWORD offset, DWORD count, WORD next) {
  r->code = op;
  r->data = Ref(conv.workBlock, offset);
  r->count = count;
  r->state = next;
  return VNM_BLOB_CONTINUE;
}
// Keeps the size asked for, because the engine's answer replaces it in the record; state 23
// compares the two to notice a source that ended early.
DWORD Read(VNMBlobConvRequest* r, DWORD offset, DWORD count, WORD next) {
  conv.asked = count;
  return Ask(r, VNM_BLOB_OP_READ, offset, count, next);
}
DWORD Write(VNMBlobConvRequest* r, DWORD offset, DWORD count, WORD next) {
  return Ask(r, VNM_BLOB_OP_WRITE, offset, count, next);
}
// A source that is not in the expected form: the engine is asked to give the conversion up,
// so that it keeps the target as it was; then the converter is finished.
DWORD Fail(VNMBlobConvRequest* r) {
  r->targetPos = 0;
  return Ask(r, VNM_BLOB_OP_GIVEUP, 0, 0, 42);
}

DWORD Min(DWORD a, DWORD b) { return a < b ? a : b; }

bool IsPresentationClass(const BYTE* name, WORD length) {
  // The length may include a terminating zero. strnlen stops there, or at the length when there is
  // none, so the name is compared without it.
  std::string text(reinterpret_cast<const char*>(name), strnlen(reinterpret_cast<const char*>(name), length));
  return text == "METAFILEPICT" || text == "BITMAP" || text == "DIB";
}

// A step that moved to another state answers this, and the converter goes on without asking
// the engine anything.
constexpr DWORD kNextStep = ~DWORD(0);

DWORD Finish(VNMBlobConvRequest* r) {
  r->state = 42;
  return VNM_BLOB_DONE;
}

// A text scanned piece by piece, its line ends rewritten, and the formatted memo header written after it.
static DWORD ConvertTextStep(VNMBlobConvRequest* r, BlobConvState& s, DWORD& state) {
  [[maybe_unused]] BYTE* w = s.work;
  switch (state) {
    // Eight zero bytes hold the place of the header, since the length of the converted text is
    // known only at the end. State 7 writes over them.
    case 0: std::memset(w, 0, 8); return Write(r, 0, 8, 3);
    case 1: return Read(r, 0, 8, 2);
    case 2: {
      WORD count = Get16(w);
      if (r->count < 8 || count < 1 || Get16(w + 2) != 0) return Fail(r);
      // The text length comes from the first entry, and the source is moved past all the entries,
      // so that only the text is converted. Sources without a header keep the very large count set
      // at the start and run until a short read.
      s.remaining = Get32(w + 4);
      r->sourcePos = DWORD(count) * 6 + 2;
      state = 3;
      return kNextStep;
    }
    case 3: {
      DWORD n = Min(s.remaining, kWork);
      s.remaining -= n;
      return Read(r, 0, n, 4);
    }
    case 4:
      s.scanPos = 0;
      s.dataEnd = WORD(Min(r->count, kWork));
      state = 5;
      return kNextStep;
    // Handles one segment: the text from the last stop up to the next sequence, with the line end
    // rewritten in the buffer itself. The state comes round again after each write until the piece
    // is used up, then goes to 3 for another piece or to the end state.
    case 5: {
      WORD result = Scan(s);
      DWORD segEnd = s.scanPos;
      DWORD next;
      bool full = s.dataEnd == kWork;
      switch (result) {
        case kSplit:
          // The split bytes are read again with the next piece, so they count as not read.
          r->sourcePos -= s.termLen;
          s.remaining += s.termLen;
          next = full ? 3 : s.endState;
          s.scanPos = s.dataEnd;
          break;
        case 0: next = full ? 3 : s.endState; break;
        case kEndOfText: next = s.endState; break;
        case kLoneLineFeed:
          // The return and line feed need two bytes and only one is left in the buffer. The text
          // before the line feed is written, and the line feed is read again as the first byte of
          // the next piece.
          if (full && s.scanPos == kWork - 1) {
            r->sourcePos -= 1;
            s.remaining += 1;
            s.scanPos = s.dataEnd;
            next = 3;
          } else {
            DWORD lf = s.scanPos;  // below 4095 here
            // The added line feed lands on the byte after the original one. That byte is saved
            // here and put back in state 6 after the write, as it is still to be scanned. With
            // "a", LF, "b" the buffer briefly holds "a", CR, LF; three bytes are written, and then
            // "b" is restored at position 2.
            s.savedByte = w[lf + 1];
            w[lf] = 0x0D;
            w[lf + 1] = 0x0A;
            segEnd = lf + 2;
            s.scanPos = WORD(lf + 1);
            next = 6;
          }
          break;
        case kCrLf:
          // CR LF becomes a single line feed: it is stored over the return, the segment ends just
          // behind it, and the scan goes on after both bytes.
          w[s.scanPos] = 0x0A;
          segEnd = s.scanPos + 1;
          s.scanPos = WORD(s.scanPos + 2);
          next = 5;
          break;
        case kSoftReturn:
          // The segment ends before the 0x8D and both bytes are skipped, so a soft return
          // disappears and the two lines are joined.
          s.scanPos = WORD(s.scanPos + 2);
          next = 5;
          break;
        case kControl: return Fail(r);
        default:
          s.scanPos = WORD(s.scanPos + s.termLen);
          next = 5;
          break;
      }
      DWORD length = segEnd - s.segStart;
      // Counts the bytes as written, with added returns and without removed ones, because state 7
      // stores this sum as the text length.
      s.total += length;
      // An empty segment is not sent to the engine; the converter moves on by itself.
      if (!length) {
        state = next;
        return kNextStep;
      }
      Translate(w + s.segStart, length);
      return Write(r, s.segStart, length, WORD(next));
    }
    case 6:
      // Needed before the next scan, which starts at this very position.
      if (s.scanPos < kWork) w[s.scanPos] = BYTE(s.savedByte);
      state = 5;
      return kNextStep;
    case 7:
      // One entry makes a header of 1 * 6 + 2 = 8 bytes, the size reserved in state 0.
      Put16(w, 1);
      Put16(w + 2, 0);
      Put32(w + 4, s.total);
      r->targetPos = 0;
      return Write(r, 0, 8, 42);
    default: return Finish(r);
  }
}

// The character table asked for, and a text or a whole value copied through it.
static DWORD ConvertCopyStep(VNMBlobConvRequest* r, BlobConvState& s, DWORD& state) {
  [[maybe_unused]] BYTE* w = s.work;
  switch (state) {
    case 9: return Ask(r, VNM_BLOB_OP_SUBTYPE, 0, 2, 12);
    case 10: return Ask(r, VNM_BLOB_OP_TABLE, 0, 256, 11);
    case 11:
      // Any other count means that no table came, and the text is then copied as it is.
      if (r->count == 256) {
        if (!s.table) s.table = static_cast<BYTE*>(fastmalloc(256));
        if (s.table) std::memcpy(s.table, w, 256);
      }
      state = s.nextState;
      return kNextStep;
    case 12:
      // Only subtype 22 goes through the table. For other subtypes the engine is asked for the
      // length and then to copy the whole value itself.
      if (Get16(w) == 22) {
        state = 10;
        return kNextStep;
      }
      return Ask(r, VNM_BLOB_OP_LENGTH, 0, 0, 15);
    case 13: return Read(r, 0, kWork, 14);
    case 14: {
      DWORD n = Min(r->count, kWork);
      DWORD next = n == kWork ? 13 : 42;
      if (!n) {
        state = next;
        return kNextStep;
      }
      Translate(w, n);
      return Write(r, 0, n, WORD(next));
    }
    case 15: {
      // The answer to the length request comes back in sourcePos, so it is taken out before both
      // positions return to the start.
      DWORD length = r->sourcePos;
      r->sourcePos = 0;
      r->targetPos = 0;
      return Ask(r, VNM_BLOB_OP_COPY, 0, length, 42);
    }
    default: return Finish(r);
  }
}

// A formatted memo's header copied and its text translated.
static DWORD ConvertFormattedStep(VNMBlobConvRequest* r, BlobConvState& s, DWORD& state) {
  [[maybe_unused]] BYTE* w = s.work;
  switch (state) {
    case 16: return Ask(r, VNM_BLOB_OP_LENGTH, 0, 0, 17);
    case 17:
      // The total shrinks in steps to what follows the text. With 1000 bytes and two entries, 14
      // go off for the header, leaving 986; a text of 600 bytes leaves 386, which state 23 copies
      // untranslated.
      s.total = r->sourcePos;
      r->sourcePos = 0;
      return Read(r, 0, 2, 18);
    case 18:
      if (r->count < 2) return Fail(r);
      return Write(r, 0, 2, 19);
    case 19: {
      WORD count = Get16(w);
      // The entry count is checked before its entries are read, so that they fit the buffer.
      if (count < 1 || count > 20) return Fail(r);
      s.termLen = count;
      DWORD header = DWORD(count) * 6 + 2;
      s.total = s.total >= header ? s.total - header : 0;
      return Read(r, 0, DWORD(count) * 6, 20);
    }
    case 20:
      if (r->count < DWORD(s.termLen) * 6) return Fail(r);
      return Write(r, 0, DWORD(s.termLen) * 6, 21);
    case 21: {
      // The first two bytes of the header were read apart, so the entries start at the beginning
      // of the buffer and the text length is at offset 2, not 4.
      if (s.termLen < 1 || s.termLen > 20 || Get16(w) != 0) return Fail(r);
      s.remaining = Get32(w + 2);
      s.total = s.total >= s.remaining ? s.total - s.remaining : 0;
      state = 22;
      return kNextStep;
    }
    case 22: {
      DWORD n = Min(s.remaining, kWork);
      s.remaining -= n;
      return Read(r, 0, n, 23);
    }
    case 23: {
      DWORD n = Min(r->count, kWork);
      DWORD next = 22;
      bool shortRead = n < s.asked;  // the source ended early: nothing more to read
      Translate(w, n);               // the text only: the table is dropped after the text's last piece
      // Reached at the end of the text and again at the end of the data behind it. The first time,
      // the remaining count takes over the total and the total becomes 0; the second time nothing
      // is left, and the end state follows. Dropping the table keeps the data behind the text from
      // being translated.
      if (s.remaining == 0 || shortRead) {
        fastfree(s.table);
        s.table = nullptr;
        s.remaining = shortRead ? 0 : s.total;
        s.total = 0;
        if (s.remaining == 0) next = s.endState;
      }
      if (!n) {
        state = next;
        return kNextStep;
      }
      return Write(r, 0, n, WORD(next));
    }
    // Answers with the length in sourcePos, which states 25 and 36 pick up as the size of the
    // source.
    case 24: return Ask(r, VNM_BLOB_OP_LENGTH, 0, 0, s.nextState);
    default: return Finish(r);
  }
}

// An OLE object read into the dBASE object form: its header, class names and a checksummed stream.
static DWORD ConvertOleToDbaseStep(VNMBlobConvRequest* r, BlobConvState& s, DWORD& state) {
  [[maybe_unused]] BYTE* w = s.work;
  switch (state) {
    case 25:
      // From here sizes are checked before each read into the buffer, and a read that brings fewer
      // bytes than asked for gives the conversion up.
      s.remaining = r->sourcePos;
      r->sourcePos = 0;
      return Read(r, 0, 2, 26);
    case 26: {
      WORD count = Get16(w);
      if (r->count != 2 || (count != 1 && count != 2)) return Fail(r);
      s.termLen = count;
      return Read(r, 0, DWORD(count) * 6 + 2, 27);
    }
    case 27: {
      DWORD header = DWORD(s.termLen) * 6 + 2;
      if (r->count != header || Get16(w) != 512) return Fail(r);
      // The header and the entry lengths must add up to the size of the source exactly. The buffer
      // starts at the source's third byte, so the entry lengths lie at offsets 2, 8 and so on.
      DWORD sum = header;
      for (WORD i = 0; i < s.termLen; ++i) sum += Get32(w + i * 6 + 2);
      if (sum != s.remaining || Get16(w + s.termLen * 6) == 0) return Fail(r);
      // With one entry, 2 + 8 bytes have been read and 240 more lead to 250, the size of the
      // prefix that state 38 writes in the other direction.
      r->sourcePos += 240;
      s.total = r->sourcePos;  // where the object stream starts
      s.checksum = 0;
      return Read(r, 0, 12, 28);
    }
    case 28: {
      if (r->count != 12) return Fail(r);
      s.oleFormat = Get32(w + 4);
      WORD length = Get16(w + 8);
      // Format 3 has no class name or native data ahead of the presentation, so states 29 to 32
      // are left out.
      if (s.oleFormat == 3) {
        s.presClassLen = length;
        s.classLen = 0;
        if (DWORD(length) + 8 > kWork) return Fail(r);
        return Read(r, 0, DWORD(length) + 8, 33);
      }
      // The class name must fit the buffer twice: read, and kept at its end for the header.
      if (2 * DWORD(length) + 29 + 4 > kWork) return Fail(r);
      s.classLen = length;
      return Read(r, 0, DWORD(length) + 4, 29);
    }
    case 29:
      if (r->count != DWORD(s.classLen) + 4) return Fail(r);
      // The following reads go to the start of the buffer, so the class name waits at its end
      // until state 33 builds the header.
      std::memmove(w + kWork - s.classLen, w, s.classLen);
      // Each of the next states reads the length of one part and moves the source past it, until
      // the presentation part is reached.
      r->sourcePos += Get32(w + s.classLen);
      return Read(r, 0, 4, 30);
    case 30:
      if (r->count != 4) return Fail(r);
      r->sourcePos += Get32(w);
      return Read(r, 0, 4, 31);
    case 31:
      if (r->count != 4) return Fail(r);
      r->sourcePos += s.oleFormat == 2 ? Get32(w) : Get32(w) + 8;
      return Read(r, 0, 12, 32);
    case 32: {
      if (r->count != 12) return Fail(r);
      s.presClassLen = Get16(w + 8);
      // This read must not reach the class name kept at the end of the buffer.
      if (DWORD(s.presClassLen) + 8 + s.classLen > kWork) return Fail(r);
      return Read(r, 0, DWORD(s.presClassLen) + 8, 33);
    }
    case 33: {
      DWORD v1 = 0, v2 = 0;
      // A presentation that is missing or of another class does not stop the conversion; the two
      // values are then written as 0.
      if (r->count == DWORD(s.presClassLen) + 8 && IsPresentationClass(w, s.presClassLen)) {
        v1 = Get32(w + s.presClassLen);
        v2 = Get32(w + s.presClassLen + 4);
      }
      BYTE header[29];
      Put16(header, 0x1C15);
      // The header's own size, followed further on by the two name lengths and by their offsets,
      // 20 and 29. State 38 relies on the size being 20 plus both lengths: a class name of 7 bytes
      // gives 36 = 20 + 9 + 7.
      Put16(header + 2, WORD(29 + s.classLen));
      Put32(header + 4, s.oleFormat);
      Put16(header + 8, s.dBaseObjText);
      Put16(header + 10, s.classLen);
      Put16(header + 12, 20);
      Put16(header + 14, 29);
      Put16(header + 16, WORD(v1));
      Put16(header + 18, WORD(v2));
      std::memcpy(header + 20, "dBaseObj", 9);
      std::memmove(w + 29, w + kWork - s.classLen, s.classLen);
      std::memcpy(w, header, 29);
      // The states before only looked ahead into the stream. The source goes back to its start,
      // and the remaining count drops the bytes in front of it, so that the whole stream is
      // copied.
      s.remaining = s.remaining >= s.total ? s.remaining - s.total : 0;
      r->sourcePos = s.total;
      return Write(r, 0, 29 + DWORD(s.classLen), 34);
    }
    case 34: {
      DWORD n = Min(s.remaining, kWork);
      s.remaining -= n;
      if (!n) {
        // The stored checksum is already folded to one byte, so this leaves it as it is. A
        // checksum of 7 makes the trailer bytes 07 AD 05 FE.
        BYTE c = BYTE(s.checksum ^ (s.checksum >> 8));
        Put32(w, 0xFE05AD00u | c);
        return Write(r, 0, 4, 42);
      }
      return Read(r, 0, n, 35);
    }
    case 35: {
      DWORD n = Min(r->count, kWork);
      // Sixteen bits at a time, the first byte alone when the length is odd.
      WORD sum = s.checksum;
      DWORD i = 0;
      if (n & 1) sum ^= w[i++];
      for (; i < n; i += 2) sum ^= Get16(w + i);
      // Folding the halves makes the result the exclusive or of all the bytes, however the stream
      // is cut into pieces. For 01 02 04 the sum is 01, then 0403 hex, and folds to 07, the same
      // as 1 ^ 2 ^ 4.
      s.checksum = WORD(BYTE(sum) ^ BYTE(sum >> 8));
      if (!n) {
        state = 34;
        return kNextStep;
      }
      return Write(r, 0, n, 34);
    }
    default: return Finish(r);
  }
}

// A dBASE object given back as an OLE object.
static DWORD ConvertDbaseToOleStep(VNMBlobConvRequest* r, BlobConvState& s, DWORD& state) {
  [[maybe_unused]] BYTE* w = s.work;
  switch (state) {
    case 36:
      s.remaining = r->sourcePos;
      r->sourcePos = 0;
      return Read(r, 0, 4, 37);
    case 37: {
      WORD header = Get16(w + 2);
      // The lower limit is the fixed part with an empty class name, the upper one the work buffer
      // that the rest is read into.
      if (r->count != 4 || Get16(w) != 0x1C15 || header < 29 || header > kWork) return Fail(r);
      s.termLen = header;
      return Read(r, 0, DWORD(header) - 4, 38);
    }
    case 38: {
      WORD header = s.termLen;
      // The first four bytes are already consumed, so the two name lengths, at 8 and 10 in the
      // header, are found at 4 and 6 here.
      if (r->count != DWORD(header) - 4 || header != 20 + Get16(w + 4) + Get16(w + 6) ||
          s.remaining < DWORD(header) + 4)
        return Fail(r);
      // Takes off the header and the four trailer bytes, which do not belong to the OLE stream. An
      // object of 1036 bytes with a 32-byte header leaves 1000.
      s.remaining = s.remaining - header - 4;
      std::memset(w, 0, 250);
      Put16(w, 1);
      Put16(w + 2, 512);
      // The entry's length covers the 242 bytes of the prefix behind the 8-byte header as well as
      // the stream: 1242 for a stream of 1000 bytes.
      Put32(w + 4, s.remaining + 242);
      Put16(w + 8, 1);
      return Write(r, 0, 250, 40);
    }
    case 40: {
      DWORD n = Min(s.remaining, kWork);
      s.remaining -= n;
      if (!n) {
        state = 42;
        return kNextStep;
      }
      return Read(r, 0, n, 41);
    }
    case 41: {
      DWORD n = Min(r->count, kWork);
      if (!n) {
        state = 42;
        return kNextStep;
      }
      return Write(r, 0, n, 40);
    }
    default: return Finish(r);
  }
}

// Runs states until one has a request for the engine. The engine carries it out and calls again
// with the state that Ask stored in the record. Steps that need no request change only the local
// state, so each of them must end in a request or in Finish. The state's number decides which
// group handles it, so a new state must lie in its group's range.
DWORD Convert(VNMBlobConvRequest* r) {
  BlobConvState& s = conv;
  if (!s.work || !r) return VNM_BLOB_DONE;
  DWORD state = r->state;
  for (;;) {
    DWORD result = state < 9    ? ConvertTextStep(r, s, state)
                   : state < 16 ? ConvertCopyStep(r, s, state)
                   : state < 25 ? ConvertFormattedStep(r, s, state)
                   : state < 36 ? ConvertOleToDbaseStep(r, s, state)
                   : state < 42 ? ConvertDbaseToOleStep(r, s, state)
                                : Finish(r);
    if (result != kNextStep) return result;
  }
}

// Frees the buffers but keeps the chosen mask and states: VNM_BLOB_BEGIN calls this first, after
// VNM_BLOB_CHOOSE has set them, and a plain reset would lose the choice.
void EndConversion() {
  DropBlock(conv.workBlock);
  fastfree(conv.work);
  fastfree(conv.table);
  BlobConvState fresh;
  fresh.scanMask = conv.scanMask;
  fresh.endState = conv.endState;
  fresh.nextState = conv.nextState;
  conv = fresh;
}

}  // namespace

// Turns a reference into an address. An unknown block or an offset at or past the block's size
// gives null; the length that the caller means to use is not known here.
SRVAPI BYTE* VNMcallbackData(DWORD reference) {
  auto it = blocks.find(WORD(reference >> 16));
  if (it == blocks.end()) return nullptr;
  DWORD offset = reference & 0xFFFF;
  if (offset >= it->second.size) return nullptr;
  return it->second.base + offset;
}

SRVAPI LONG VNMcallbackCall(DWORD function, void* record) {
  switch (function) {
    case kConverterFn: return LONG(Convert(static_cast<VNMBlobConvRequest*>(record)));
    case kHeaderReaderFn: return ReadMemoHeader(static_cast<VNMMemoWindow*>(record));
  }
  return 0;
}

SRVAPI DWORD WINAPI VNMinputRequestCallback(DWORD, ULONG_PTR client, void* record) {
  VNMInputRequest* r = static_cast<VNMInputRequest*>(record);
  VNMSession* s = reinterpret_cast<VNMSession*>(client);
  if (!r) return VNM_IR_ABORT;
  if (r->request == 1 && s && (s->flags & VNMS_OPENING_TABLE)) {
    r->remember = 0;  // the opener deals with the missing table itself
    return VNM_IR_ANSWERED;
  }
  // The session's engine work is held off while the dialog is open, and the second call undoes the
  // first. A refresh that became due meanwhile runs only after that release.
  if (s) VNMblockEngine(s, 1);
  HWND owner = s && s->desktop ? VNMgetFocusWindow(s->desktop) : nullptr;
  INT_PTR answer = APdialogBoxParam(nullptr, MAKEINTRESOURCEA(IDD_VNM_INPUTREQUEST), owner, InputRequestProc,
                                    reinterpret_cast<LPARAM>(r));
  if (s) VNMblockEngine(s, -1);
  if (s && (s->flags & VNMS_REFRESH_PENDING)) VNMautoRefresh(s);
  return answer == 1 ? VNM_IR_ANSWERED : VNM_IR_ABORT;
}

SRVAPI DWORD WINAPI VNMmemoTextCallback(DWORD subCode, ULONG_PTR, void* record) {
  VNMMemoLocator* r = static_cast<VNMMemoLocator*>(record);
  // The version and size are those that RegisterSessionCallbacks puts in the record; any other
  // layout is refused before its fields are used.
  if (!r || r->version != 3 || r->size != sizeof(VNMMemoLocator)) return 0;
  switch (subCode) {
    case 10: {
      // A set-up that follows another without a tear-down between them releases the earlier
      // buffers here.
      TearDownLocator();
      // A size of 0 still allocates one byte, so that a null pointer means a failed allocation.
      // The block is registered with the size 0, and references to it resolve to null.
      locator.bufferA = static_cast<BYTE*>(fastmalloc(r->sizeA ? r->sizeA : 1));
      locator.bufferB = static_cast<BYTE*>(fastmalloc(r->sizeB ? r->sizeB : 1));
      locator.windowA = static_cast<VNMMemoWindow*>(fastmalloc(sizeof(VNMMemoWindow)));
      locator.windowB = static_cast<VNMMemoWindow*>(fastmalloc(sizeof(VNMMemoWindow)));
      if (!locator.bufferA || !locator.bufferB || !locator.windowA || !locator.windowB) {
        TearDownLocator();
        return 2;
      }
      locator.blocks[0] = AddBlock(locator.bufferA, r->sizeA);
      locator.blocks[1] = AddBlock(locator.bufferB, r->sizeB);
      locator.blocks[2] = AddBlock(reinterpret_cast<BYTE*>(locator.windowA), sizeof(VNMMemoWindow));
      locator.blocks[3] = AddBlock(reinterpret_cast<BYTE*>(locator.windowB), sizeof(VNMMemoWindow));
      *locator.windowA = {0, 0, Ref(locator.blocks[0], 0)};
      *locator.windowB = {0, 0, Ref(locator.blocks[1], 0)};
      r->windowA = Ref(locator.blocks[2], 0);
      r->windowB = Ref(locator.blocks[3], 0);
      r->reader = kHeaderReaderFn;
      return 1;
    }
    case 11:
      // Puts window A back on the eight header bytes and keeps its buffer reference.
      if (locator.windowA) *locator.windowA = {0, 8, locator.windowA->buffer};
      return 6;
    case 12:
      TearDownLocator();
      r->windowA = r->windowB = r->reader = 0;
      return 1;
  }
  return 2;
}

// Serves the three phases of a conversion: choosing a converter for the pair of types, setting up
// the buffer, and releasing it. The work between the last two goes through VNMcallbackCall with
// the function number stored in the record.
SRVAPI DWORD WINAPI VNMblobConvertCallback(DWORD, ULONG_PTR, void* record) {
  VNMBlobConvRequest* r = static_cast<VNMBlobConvRequest*>(record);
  if (!r) return 0;
  switch (r->code) {
    case VNM_BLOB_CHOOSE: {
      WORD source = TypeClass(r->sourceType), target = TypeClass(r->targetType);
      for (const ConvChoice& c : kChoices) {
        if (c.source != source || c.target != target) continue;
        conv.scanMask = c.mask;
        conv.endState = c.end;
        conv.nextState = c.next;
        r->state = c.first;
        r->converter = kConverterFn;
        return VNM_BLOB_CONVERTER_SET;
      }
      return VNM_BLOB_NOT_HERE;
    }
    case VNM_BLOB_BEGIN: {
      EndConversion();
      conv.work = static_cast<BYTE*>(fastmalloc(kWork));
      if (conv.work) conv.workBlock = AddBlock(conv.work, kWork);
      if (!conv.work || !conv.workBlock) {
        EndConversion();
        return 2;
      }
      std::memset(conv.work, 0, kWork);
      r->data = Ref(conv.workBlock, 0);
      r->bufferSize = WORD(kWork);
      r->sourcePos = r->targetPos = 0;
      // Stands for a length not known yet; a conversion that learns the real one from a header or
      // a length request replaces it.
      conv.remaining = 0x7FFFFFFF;
      conv.total = 0;
      return 1;
    }
    case VNM_BLOB_END:
      EndConversion();
      r->bufferSize = 0;
      r->data = 0;
      return 1;
  }
  return 0;
}

namespace coresvc::db {

// The session pointer is given as client data, and VNMinputRequestCallback casts it back. The
// buffer hangs on the session and is used again when the callback is registered a second time,
// cleared first.
void RegisterInputRequest(VNMSession* s) {
  if (!s) return;
  if (!s->inputRequestBuffer) s->inputRequestBuffer = static_cast<BYTE*>(fastmalloc(sizeof(VNMInputRequest)));
  if (!s->inputRequestBuffer) return;
  std::memset(s->inputRequestBuffer, 0, sizeof(VNMInputRequest));
  Engine().registerCallback(0, VNM_CB_INPUTREQUEST, reinterpret_cast<ULONG_PTR>(s), sizeof(VNMInputRequest),
                            s->inputRequestBuffer, VNMinputRequestCallback);
}

void RegisterSessionCallbacks(VNMSession*) {
  auto& e = Engine();
  // The engine turns the references of the two records into memory and calls through these.
  e.clientReferences(VNMcallbackData, VNMcallbackCall);
  // Filled in once. The record is shared by all sessions, so a later registration must leave the
  // references in it alone.
  if (locatorRecord.version == 0) {
    locatorRecord.version = 3;
    locatorRecord.size = sizeof(VNMMemoLocator);
  }
  e.registerCallback(0, VNM_CB_MEMOTEXT, 0, sizeof(VNMMemoLocator), &locatorRecord, VNMmemoTextCallback);
  e.registerCallback(0, VNM_CB_BLOBCONVERT, reinterpret_cast<ULONG_PTR>(&conv), sizeof(VNMBlobConvRequest), &convRecord,
                     VNMblobConvertCallback);
}

}  // namespace coresvc::db
