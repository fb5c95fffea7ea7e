// TextStream from compiled scripts over files of the test's working folder: line ends, long
// lines, the end of the file, the open modes, positions, writes of values and the search.
#include <fstream>
#include <sstream>
#include <string>

#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"
#include "sysscript.h"

namespace kelsystest {
namespace textstream_test {

// Files are prepared and inspected byte for byte with host streams, while the stream under test is
// driven by small compiled script procedures that take a file name and return a string or number
// to compare. The helpers and the scripts meet in the work folder, which the scripts reach by bare
// file names. Within a test the order of calls matters, because later procedures run on the file
// that earlier ones left. The last test calls the runtime directly, without a script, to copy an
// open stream.
class TextStreamScript : public DbObjectTest {
 protected:
  std::string hostFile(const char* name) const { return hostRoot + "/work/" + name; }
  void write(const char* name, const std::string& bytes) const {
    // Binary mode keeps the line ends exactly as given. The temporary stream closes at the end of
    // this statement, so the bytes are in the file before a script opens it.
    std::ofstream(hostFile(name), std::ios::binary) << bytes;
  }
  // Gives the whole file with its CR and LF bytes intact. A file that cannot be opened gives an
  // empty string, the same as an empty file.
  std::string read(const char* name) const {
    std::ifstream in(hostFile(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// Brackets around each line make empty lines and stray characters visible in the result. The loops
// end when readLine answers false, so endCode reads the error code straight after that last call.
const char* kReader =
    "proc lines(w String) String\r\n"
    "  var ts TextStream s String out String endVar\r\n  out = \"\"\r\n"
    "  if not ts.open(w, \"r\") then return \"<not opened>\" endIf\r\n"
    "  while ts.readLine(s)\r\n"
    "    if s.isBlank() then out = out + \"[]\" else out = out + \"[\" + s + \"]\" endIf\r\n"
    "  endWhile\r\n"
    "  ts.close()\r\n"
    "  return out\r\n"
    "endProc\r\n"
    "proc lengths(w String) String\r\n"
    "  var ts TextStream s String out String endVar\r\n  out = \"\"\r\n"
    "  ts.open(w, \"r\")\r\n"
    "  while ts.readLine(s) out = out + String(s.size()) + \";\" endWhile\r\n"
    "  return out\r\n"
    "endProc\r\n"
    "proc endCode(w String) LongInt\r\n"
    "  var ts TextStream s String endVar\r\n"
    "  ts.open(w, \"r\")\r\n"
    "  while ts.readLine(s) endWhile\r\n"
    "  return errorCode()\r\n"
    "endProc\r\n"
    "proc seekAfterEnd(w String) String\r\n"
    "  var ts TextStream s String endVar\r\n"
    "  ts.open(w, \"r\")\r\n"
    "  while ts.readLine(s) endWhile\r\n"
    "  ts.setPosition(1)\r\n"
    "  if not ts.readLine(s) then return \"nothing\" endIf\r\n"
    "  return s\r\n"
    "endProc\r\n";

TEST_F(TextStreamScript, LineEndsLongLinesAndTheEnd) {
  Script s(kReader);
  DBSCRIPT_ASSERT_COMPILED(s);
  // The last line has no line end, so this also checks that an unterminated line is still
  // delivered.
  write("LF.TXT", "one\ntwo\n\nthree");
  write("CRLF.TXT", "one\r\ntwo\r\n\r\nthree\r\n");
  write("CR.TXT", "a\rb\r\nc\r");
  EXPECT_EQ("[one][two][][three]", s.text("lines", "LF.TXT"));
  EXPECT_EQ("[one][two][][three]", s.text("lines", "CRLF.TXT"));
  // A lone carriage return inside a line is kept; one just before the end is dropped.
  EXPECT_EQ("[a\rb][c]", s.text("lines", "CR.TXT"));
  // 40 000 characters give 32 767, and the next line starts where it should.
  write("LONG.TXT", std::string(40000, 'x') + "\r\nnext\r\n");
  // The other 7233 of the 40000 characters are dropped, not handed out as a second line: the next
  // length is already the 4 of "next".
  EXPECT_EQ("32767;4;", s.text("lengths", "LONG.TXT"));
  // At the end readLine answers false and logs 34879.
  EXPECT_EQ(std::int16_t(34879), s.run("endCode", "LF.TXT"));
  // A read after setPosition reads again (the end of the earlier reads does not stick).
  EXPECT_EQ("one", s.text("seekAfterEnd", "CRLF.TXT"));
  // No earlier step writes this name, so open answers false in mode "r" and the procedure returns
  // before reading.
  EXPECT_EQ("<not opened>", s.text("lines", "MISSING.TXT"));
}

TEST_F(TextStreamScript, OpenModesAndPositions) {
  // The negative returns mark which check inside a procedure failed, so a wrong result names its
  // step. The procedures closed and empty return 1 only if the script runs on past the call that
  // is expected to stop it.
  Script s(
      "proc over(w String) LongInt\r\n"
      "  var ts TextStream endVar\r\n"
      "  ts.open(w, \"w\") ts.writeString(\"AB\") ts.close()\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc append(w String) LongInt\r\n"
      "  var ts TextStream endVar\r\n"
      "  ts.open(w, \"a\") ts.writeLine(\"end\") ts.close()\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc readOnly(w String) LongInt\r\n"
      "  var ts TextStream endVar\r\n"
      "  ts.open(w, \"r\")\r\n"
      "  if ts.writeString(\"x\") then return -1 endIf\r\n"
      "  return errorCode()\r\n"
      "endProc\r\n"
      "proc position(w String) LongInt\r\n"
      "  var ts TextStream endVar\r\n"
      "  ts.open(w, \"r\")\r\n"
      "  if ts.position() <> 1 then return -1 endIf\r\n"
      "  ts.setPosition(0) if ts.position() <> 1 then return -2 endIf\r\n"
      "  ts.setPosition(3) if ts.position() <> 3 then return -3 endIf\r\n"
      "  ts.setPosition(1000) if ts.position() <> ts.size() + 1 then return -4 endIf\r\n"
      "  if not ts.eof() then return -5 endIf\r\n"
      "  ts.home() if ts.eof() then return -6 endIf\r\n"
      "  return ts.size()\r\n"
      "endProc\r\n"
      "proc badMode(w String) LongInt\r\n"
      "  var ts TextStream endVar\r\n"
      "  if ts.open(w, \"q\") then return -1 endIf\r\n"
      "  return errorCode()\r\n"
      "endProc\r\n"
      "proc closed(w String) LongInt\r\n"
      "  var ts TextStream s String endVar\r\n"
      "  ts.readLine(s)\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc empty(w String) LongInt\r\n"
      "  var ts TextStream endVar\r\n"
      "  ts.create(\"\")\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc values(w String) LongInt\r\n"
      "  var ts TextStream a Array[] String n Number endVar\r\n"
      "  a.addLast(\"x\") a.addLast(\"y\") a.addLast(\"z\")\r\n"
      "  n = 2.5\r\n"
      "  ts.create(w)\r\n"
      "  if ts.writeString(\"\") then return -1 endIf\r\n"
      "  ts.writeString(a) ts.writeLine(n, \"|\", true)\r\n"
      "  ts.close()\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // The steps down to the position check share this file, and each expects the bytes the one
  // before left, so they cannot be reordered.
  write("DATA.TXT", "123456\r\n");
  EXPECT_EQ(1, s.run("over", "DATA.TXT"));
  EXPECT_EQ("AB3456\r\n", read("DATA.TXT"));  // "w" writes from the start without truncating
  EXPECT_EQ(1, s.run("append", "DATA.TXT"));
  EXPECT_EQ("AB3456\r\nend\r\n", read("DATA.TXT"));
  // The expected code is cut to 16 signed bits, where 34878 becomes 34878 - 65536 = -30658. It
  // cannot be confused with the -1 returned if the write had succeeded.
  EXPECT_EQ(std::int16_t(34878), s.run("readOnly", "DATA.TXT"));
  EXPECT_EQ("AB3456\r\nend\r\n", read("DATA.TXT"));
  // The size counts line ends: "AB3456" and CR LF make 8 bytes, "end" and CR LF 5 more. Positions
  // start at 1, so 0 is raised to 1 and 1000 is lowered to 14, one past the last byte, where eof
  // holds.
  EXPECT_EQ(13, s.run("position", "DATA.TXT"));
  EXPECT_EQ(std::int16_t(34877), s.run("badMode", "DATA.TXT"));
  DWORD code = 0;
  // Here the call stops the script instead of answering false, so run gives -1000 and the error
  // arrives through the pointer, unsigned and without the 16-bit cast.
  EXPECT_EQ(-1000, s.run("closed", "", &code));
  EXPECT_EQ(34875u, code);
  EXPECT_EQ(-1000, s.run("empty", "", &code));
  EXPECT_EQ(34840u, code);
  EXPECT_EQ(1, s.run("values", "OUT.TXT"));
  // Each array element gets its own CR LF even from writeString, while the values given to one
  // writeLine follow each other with no separator but the "|" passed as a value. The empty string
  // written first answers false and leaves no bytes.
  EXPECT_EQ("x\r\ny\r\nz\r\n2.50|True\r\n", read("OUT.TXT"));
}

TEST_F(TextStreamScript, AdvMatchAndReadChars) {
  Script s(
      "proc match(w String) String\r\n"
      "  var ts TextStream a LongInt b LongInt endVar\r\n"
      "  ts.open(\"M.TXT\", \"r\")\r\n"
      "  if not ts.advMatch(a, b, w) then return \"no \" + String(a) + \" \" + String(b) endIf\r\n"
      "  return String(a) + \" \" + String(b) + \" \" + String(ts.position())\r\n"
      "endProc\r\n"
      "proc chars(w String) String\r\n"
      "  var ts TextStream t String endVar\r\n"
      "  ts.open(\"M.TXT\", \"r\")\r\n"
      "  ts.readChars(t, smallInt(number(w)))\r\n"
      "  return t\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  write("M.TXT", "abc\r\nxyz needle end\r\n");
  // Counting from 1, "abc" and CR LF take positions 1 to 5 and "xyz " 6 to 9, so the match starts
  // at 10. The second number, 16, is one past its last character, and the stream is left at the
  // start of the match, not after it.
  EXPECT_EQ("10 16 10", s.text("match", "needle"));
  // A failed search leaves both results at 1, though the script never assigned them.
  EXPECT_EQ("no 1 1", s.text("match", "absent"));
  EXPECT_EQ("abc\r\n", s.text("chars", "5"));
  // A count of -1 reads everything from the current position to the end, line ends included.
  EXPECT_EQ("abc\r\nxyz needle end\r\n", s.text("chars", "-1"));
}

// A duplicate of a stream made with "nw" opens the same file at the same position without
// emptying what the first stream wrote.
TEST_F(TextStreamScript, DuplicateOfANewStreamKeepsTheFile) {
  keldbtest::Val first(kelClassTextStream), second(kelClassTextStream), name(kelClassString), mode(kelClassString),
      line(kelClassString), ok(kelClassLogical);
  keldbtest::SetText(name, "DUP.TXT");
  keldbtest::SetText(mode, "nw");
  keldbtest::SetText(line, "written first");
  // A procedure is addressed by its class in the high byte and its number in the low byte. The
  // calls share ok as their result, so each answer is read out before the next call overwrites it.
  auto call = [&](int number, std::vector<kelDatum*> args) {
    kelCallProcedure(std::uint16_t(kelClassTextStream << 8 | number), int(args.size()), args.data(), ok.v());
    return static_cast<kelLogical*>(ok.v())->value != 0;
  };
  ASSERT_TRUE(call(1, {first.v(), name.v(), mode.v()}));  // open(name, "nw")
  ASSERT_TRUE(call(11, {first.v(), line.v()}));           // writeLine
  // The copy goes through the class's slot table, with the receiving stream first and the source
  // second. It is made after the line is written, so a second emptying of the file would show in
  // the final read.
  auto dup = kelSlotOf<int (*)(kelDatum*, kelDatum*)>(second.v(), 360);
  ASSERT_EQ(1, dup(first.v(), second.v()));
  ASSERT_TRUE(call(22, {second.v()}));  // isAssigned: the duplicate has its own open file
  ASSERT_TRUE(call(2, {second.v()}));
  ASSERT_TRUE(call(2, {first.v()}));
  EXPECT_EQ("written first\r\n", read("DUP.TXT"));
}

}  // namespace textstream_test
}  // namespace kelsystest
