// dBASE table files as other programs write them: the ".dbf" header, field descriptors and
// fixed-length records, the ".dbt" memo blocks, and the ".ndx" / ".mdx" index files.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zqe/zqe.h"

namespace zqe::dbf {

// One field descriptor of the header.
struct FieldDef {
  std::string name;  // as stored (code page of the table), at most 10 characters
  char type = 'C';   // C N F D L M B G
  BYTE length = 0, decimals = 0;
  WORD offset = 0;  // in the record, after the deletion flag byte
};

struct Header {
  BYTE version = 0x03;
  BYTE year = 0, month = 1, day = 1;  // last update, year since 1900
  DWORD count = 0;                    // records
  WORD headerLength = 0, recordLength = 0;
  BYTE mdx = 0;       // a production index file exists
  BYTE codePage = 0;  // the language driver's byte
  std::vector<FieldDef> fields;
  bool HasMemo() const;
};

// Checks and reads a header (the file's first bytes, as many as there are, up to the whole
// header) against the file's size. ZQE_OK, or ZQE_NOTATABLE for anything out of bounds.
ZQETESTAPI ZqeResult ParseHeader(const BYTE* data, size_t n, uint64_t fileSize, Header& h);
// The header bytes of 'h' (descriptors, terminator); the field offsets and record length
// are laid out from the fields.
ZQETESTAPI std::vector<BYTE> BuildHeader(Header& h);
// Whether the code page byte names a driver, and which ("ascii", "ANSI1252"...).
const char* DriverOfCodePage(BYTE cp);
BYTE CodePageOfDriver(const char* driver);

// An open table file.
class File {
 public:
  ~File();
  ZqeResult Open(const std::string& path, bool write);
  // Writes a new, empty table (the header and the end-of-file byte) and, with memo fields,
  // its memo file; 'h' gets the laid-out header.
  static ZqeResult Create(const std::string& path, Header& h);
  const Header& header() const { return h_; }
  bool writable() const { return write_; }
  // Reads the record count again (another program may have appended).
  ZqeResult Refresh();
  // Refresh, when the file's time or size shows another program's write since it was last
  // looked at; nothing to read otherwise.
  ZqeResult Look();
  // Counts the times another program was seen to have written the file (by its time and
  // size at Refresh against those after this process's own last write).
  uint64_t generation() const { return generation_; }
  // Record n (1-based) into buf (recordLength bytes); false past the end or on a read error.
  bool Read(DWORD n, BYTE* buf);
  // Rewrites record n in place.
  ZqeResult Write(DWORD n, const BYTE* buf);
  // Appends a record: the record and the end-of-file byte first, the header's count last, so
  // a program stopped in between leaves a file that reads as it was.
  ZqeResult Append(const BYTE* buf, DWORD* n);
  // Sets the count back.
  ZqeResult Truncate(DWORD count);
  // Takes back record n that this process appended (a failed write's): the file ends before
  // it when it is the last record; one that another program appended after it is kept, and
  // it stays, flagged deleted.
  ZqeResult TakeBack(DWORD n);
  // Memo blocks (0 = none).
  ZqeResult ReadMemo(DWORD block, std::string& out);
  ZqeResult WriteMemo(const std::string& data, DWORD* block);
  // Removes the records flagged deleted, in place, keeping order.
  ZqeResult Pack(DWORD* kept);
  const std::string& path() const { return path_; }
  std::string MemoPath() const;

 private:
  ZqeResult OpenMemo();
  ZqeResult WriteCount();
  void NoteOwnWrite();
  std::string path_;
  int fd_ = -1, memoFd_ = -1;
  bool write_ = false;
  Header h_;
  WORD memoBlock_ = 512;
  bool memoIV_ = false;
  // A read cache of consecutive records for scans.
  std::vector<BYTE> cache_;
  DWORD cacheFirst_ = 0, cacheCount_ = 0;
  DWORD lastRead_ = 0;  // a read of the record after it fills the cache with what follows
  uint64_t generation_ = 0;
  int64_t stampTime_ = -1, stampSize_ = -1;
};

// Memo file contents checked against its size: the text of a block (dBASE III form, up to
// the end mark; dBASE IV form, by its length word).
ZQETESTAPI ZqeResult ReadMemoBytes(const BYTE* file, size_t size, bool dbase4, DWORD block, std::string& out);

// ---- Key expressions ----------------------------------------------------------------------

// A key expression of the subset indexes use: fields joined with "+", DTOS(date),
// STR(number[, len[, dec]]), UPPER(text), SUBSTR(text, start[, len]),
// IIF(condition, a, b) with conditions field = / <> / < / > constant.
struct Expr;
struct KeyExpr {
  std::shared_ptr<Expr> root;
  char type = 'C';          // the key's type: C text, N number, D date
  int length = 0;           // the key's length in bytes for C
  std::vector<int> fields;  // the fields it reads, 0-based, in order of first use
  bool upper = false;       // the whole key is UPPER(...)
  // The key is plain fields in order (joined text, DTOS of dates, UPPER of every text):
  // its order is the order of the field values.
  bool fieldTuple = false;
};
// Parses an expression over the header's fields; false with a message for anything else.
ZQETESTAPI bool ParseKey(const std::string& text, const Header& h, KeyExpr& out, std::string* error = nullptr);
// The key of a record: text keys padded to the key's length, numbers and dates as doubles
// (a date is its Julian day number).
struct KeyValue {
  std::string text;
  double number = 0;
};
ZQETESTAPI KeyValue EvalKey(const KeyExpr& e, const Header& h, const BYTE* record);
// The bytes of a text key that the fields given decide: those of the leading terms of its
// concatenation that read none but them (the whole key, or the whole number or date, when
// they are all the fields it reads). With 'chars', the term that is the last field given
// (alone or in UPPER) counts only its first 'chars' characters, and ends the part.
ZQETESTAPI size_t KeyPrefix(const KeyExpr& e, const Header& h, const BYTE* record, const std::vector<int>& given,
                            size_t chars);
// A tag's FOR condition over the header's fields, and whether a record meets it.
ZQETESTAPI bool ParseCondition(const std::string& text, const Header& h, KeyExpr& out, std::string* error = nullptr);
ZQETESTAPI bool EvalCondition(const KeyExpr& e, const Header& h, const BYTE* record);

// ---- Index files --------------------------------------------------------------------------

struct Tag {
  std::string name;  // the tag name (MDX) or the file's base name (NDX)
  std::string expr;
  std::string filter;
  bool unique = false, descending = false;
  char keyType = 'C';
  int keyLength = 0;
};
struct IndexEntry {
  KeyValue key;
  DWORD record = 0;
};

// Reads the tags of an MDX file or the one index of an NDX file, every page checked
// against the file's size; 'entries' (optional) gets each tag's keys in file order.
ZQETESTAPI ZqeResult ReadNdx(const BYTE* file, size_t size, Tag& tag, std::vector<IndexEntry>* entries);
ZQETESTAPI ZqeResult ReadMdx(const BYTE* file, size_t size, std::vector<Tag>& tags,
                             std::vector<std::vector<IndexEntry>>* entries);
// Writes an index file whole from sorted entries (a B-tree built bottom up), through a file
// beside it that is renamed over it.
ZqeResult WriteNdx(const std::string& path, const Tag& tag, const std::vector<IndexEntry>& sorted);
ZqeResult WriteMdx(const std::string& path, const std::string& tableName, const std::vector<Tag>& tags,
                   const std::vector<std::vector<IndexEntry>>& sorted);
// The whole of a file, read under a shared lock of it (an index file's page writers lock it
// exclusively while they write).
ZQETESTAPI bool ReadWholeFile(const std::string& path, std::vector<BYTE>& out);

// Changes to the trees of an index file, page by page, the file locked against the other
// writers meanwhile. A page that grows past its keys splits; pages are only ever added at
// the end. Commit writes the new pages first, then the file's page count, the pages that
// point to them and the new roots last, so that a program stopped half way leaves a tree
// that still walks (whose keys at worst no longer match the records, which the next open
// sees and reports).
class ZQETESTAPI IndexEditor {
 public:
  IndexEditor();
  IndexEditor(const IndexEditor&) = delete;
  IndexEditor& operator=(const IndexEditor&) = delete;
  ~IndexEditor();
  ZqeResult Open(const std::string& path, bool mdx);
  // Puts the key of a record into a tag (an MDX tag's name; ignored for an NDX). A unique
  // tag keeps the lowest record of a key.
  ZqeResult Insert(const std::string& tag, const KeyValue& key, DWORD record);
  // Takes the key of a record out of a tag; 'removed' tells whether the tag held it (a
  // unique tag may hold another record of the key). ZQE_NOTFOUND when the tag does not hold
  // the key as it should.
  ZqeResult Remove(const std::string& tag, const KeyValue& key, DWORD record, bool* removed);
  // Writes the changes (none are written before; an editor given up writes none).
  ZqeResult Commit();

 private:
  struct Tree;
  struct Node;
  struct Step;
  ZqeResult TreeOf(const std::string& tag, Tree& t);
  ZqeResult ReadTree(const std::string& tag, Tree& t);
  bool Page(DWORD no, std::vector<BYTE>*& out);
  const BYTE* Raw(const Tree& t, DWORD no, DWORD& count, bool& inner);
  bool Decode(const Tree& t, DWORD no, Node& n);
  bool Load(const Tree& t, Step& s);
  void Encode(const Tree& t, DWORD no, const Node& n);
  bool LastUnder(const Tree& t, DWORD no, int depth, std::string& key, DWORD& record);
  int Compare(const Tree& t, const std::string& key, long long record, const BYTE* raw, long long other);
  bool Descend(const Tree& t, const std::string& key, long long record, std::vector<Step>& path);
  DWORD NewPage();
  int fd_ = -1;
  bool mdx_ = false;
  uint64_t size_ = 0;
  DWORD next_ = 0;  // the page number a new page takes
  std::map<DWORD, std::vector<BYTE>> pages_, dirty_;
  std::vector<DWORD> added_;
  std::map<DWORD, DWORD> roots_;  // new roots by the page that holds the tree's root
  std::map<std::string, std::unique_ptr<Tree>> trees_;
};

// Orders two keys as the index does.
int CompareKeys(char type, const KeyValue& a, const KeyValue& b);

}  // namespace zqe::dbf
