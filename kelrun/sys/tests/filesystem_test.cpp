// FileSystem over the test's working folder: the resolution of names, the search and the
// properties of the file found, the listings, and the file and folder operations.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "sys/filesys.h"
#include "sysscript.h"
#include "vrplat/hostpath.h"

namespace kelsystest {
namespace filesystem_test {

using keldbtest::Val;

// Checks FileSystem at three levels: the C++ path resolver called directly, single methods called
// by number through call(), and whole procedures compiled from script text. The working folder
// goes by two names: host() gives the host's path with forward slashes, used to make and inspect
// files, while the inherited work is the drive-letter path handed to the resolver and the scripts.
// Files made under one name are looked for under the other, so the mapping between them is
// exercised too. The script procedures answer a different text or number for different outcomes,
// so a failed comparison shows how far the script got.
class FileSystemScript : public DbObjectTest {
 protected:
  std::string host(const std::string& name) const { return hostRoot + "/work/" + name; }
  // The stream is a temporary, so it is closed and its bytes written out before the next statement
  // runs. An existing file is emptied first, and binary mode keeps sizes exact: "hello" is 5
  // bytes.
  void touch(const std::string& name, const std::string& bytes = "x") const {
    std::ofstream(host(name), std::ios::binary) << bytes;
  }
  // Calls a FileSystem method on a value with text arguments; answers the result's text.
  std::string call(Val& fs, int number, std::vector<std::string> texts = {}) {
    // held owns the text values while args only points at them. When held grows it moves the
    // unique_ptrs and not the Vals, so pointers already in args stay good, but held has to live
    // until the call is done.
    std::vector<std::unique_ptr<Val>> held;
    std::vector<kelDatum*> args{fs.v()};
    for (const std::string& t : texts) {
      held.push_back(std::make_unique<Val>(kelClassString));
      kelAssignString(held.back()->v(), t.c_str());
      args.push_back(held.back()->v());
    }
    Val r(kelClassAnyType);
    // The object itself is the first argument, so one text makes a count of 2. The procedure
    // number carries the class above the low byte and the method in the low byte, so number must
    // stay within 255.
    kelCallProcedure(std::uint16_t(kelClassFileSystem << 8 | number), int(args.size()), args.data(), r.v());
    // An unassigned result gets a text of its own, which keeps it apart from a method that answers
    // an empty string.
    if (!kelIsAssigned(r.v())) return "<unassigned>";
    char text[300] = {};
    kelArgToString(r.v(), text, sizeof text);
    return text;
  }
};

// One FileSystem value serves the whole test, and its drive and directory carry over from step to
// step. Moving a block changes what the later names are resolved against.
TEST_F(FileSystemScript, ResolvesNamesThroughTheCurrentDriveAndDirectory) {
  Val fs(kelClassFileSystem);
  std::string out;
  EXPECT_EQ(":WORK:", call(fs, 14));
  // Relative to the project alias.
  ASSERT_TRUE(kelsys::kelFileSystemResolvePath(fs.v(), "x.txt", &out, false));
  EXPECT_EQ(0, strcasecmp(out.c_str(), (work + "\\x.txt").c_str())) << out;
  ASSERT_TRUE(kelsys::kelFileSystemResolvePath(fs.v(), ":WORK:y", &out, false));
  EXPECT_EQ(0, strcasecmp(out.c_str(), (work + "\\y").c_str())) << out;
  // A drive letter and a directory: drive, directory, name.
  EXPECT_EQ("True", call(fs, 15, {"Z"}));
  EXPECT_EQ("Z:", call(fs, 14));
  // The directory is set from the whole path with its drive but read back without it, so the
  // expected text is work less its first two characters.
  const std::string dir = work.substr(2);  // without "Z:"
  EXPECT_EQ("True", call(fs, 17, {work}));
  EXPECT_EQ(0, strcasecmp(call(fs, 16).c_str(), dir.c_str()));
  ASSERT_TRUE(kelsys::kelFileSystemResolvePath(fs.v(), "data.txt", &out, false));
  EXPECT_EQ(0, strcasecmp(out.c_str(), (work + "\\data.txt").c_str())) << out;
  // Rooted names take the current drive; "\\server" names are taken as they are.
  for (const char* rooted : {"\\top.txt", "/top.txt"}) {
    ASSERT_TRUE(kelsys::kelFileSystemResolvePath(fs.v(), rooted, &out, false)) << rooted;
    // Either separator may come back for a rooted name; turning both into backslashes lets one
    // expected text serve both spellings.
    for (char& c : out) c = c == '/' ? '\\' : c;
    EXPECT_STRCASEEQ("Z:\\top.txt", out.c_str());
  }
  ASSERT_TRUE(kelsys::kelFileSystemResolvePath(fs.v(), "\\\\server\\share\\x.txt", &out, false));
  EXPECT_STRCASEEQ("\\\\server\\share\\x.txt", out.c_str()) << "not rooted on the current drive";
  // 259 characters are taken, 260 give 33066.
  const std::string long259 = "Z:\\" + std::string(256, 'a');
  // The stack is emptied first so that the codes read below come from these two calls alone.
  clearStack();
  EXPECT_TRUE(kelsys::kelFileSystemResolvePath(fs.v(), long259, &out, false));
  EXPECT_FALSE(kelsys::kelFileSystemResolvePath(fs.v(), long259 + "a", &out, false));
  // The braces make a list with the single element 33066. One code after two calls also shows that
  // the accepted name left none behind.
  EXPECT_EQ(std::vector<DWORD>{33066}, Codes());
  // setDir with an empty text goes back to the project alias; setDrive takes any letter.
  EXPECT_EQ("True", call(fs, 17, {""}));
  // This comparison minds case: the alias is expected in small letters here, where the fresh value
  // gave capitals.
  EXPECT_EQ(":work:", call(fs, 14));
  EXPECT_EQ("True", call(fs, 15, {"Q"}));
  EXPECT_EQ("Q:", call(fs, 14));
}

TEST_F(FileSystemScript, SearchPropertiesAndListings) {
  ASSERT_EQ(0, mkdir(host("LIST").c_str(), 0755));
  touch("LIST/a.txt", "hello");
  // A 5 GB file without its blocks: size() gives the low 32 bits, the listing the whole size.
  touch("LIST/big.bin", "");
  // 5LL << 30 is 5,368,709,120, which needs the 64-bit constant because it does not fit an int.
  // Less 4,294,967,296 it leaves 1,073,741,824, the number expected from size() below.
  ASSERT_EQ(0, truncate((host("LIST/big.bin")).c_str(), 5LL << 30));
  Script s(
      "proc find(w String) String\r\n"
      "  var fs FileSystem endVar\r\n"
      "  if not fs.findFirst(w) then return \"none\" endIf\r\n"
      "  return fs.name() + \" \" + String(fs.size()) + \" \" + fs.accessRights()\r\n"
      "endProc\r\n"
      "proc noCurrent(w String) LongInt\r\n"
      "  var fs FileSystem s String endVar\r\n"
      "  if fs.findNext() then return -1 endIf\r\n"
      "  s = fs.name()\r\n"
      "  return errorCode()\r\n"
      "endProc\r\n"
      "proc names(w String) String\r\n"
      "  var fs FileSystem a Array[] String i SmallInt out String endVar\r\n"
      "  out = \"\"\r\n"
      "  fs.enumFileList(w, a)\r\n"
      "  for i from 1 to a.size() out = out + a[i] + \";\" endFor\r\n"
      "  return out\r\n"
      "endProc\r\n"
      "proc table(w String) String\r\n"
      "  var fs FileSystem tc TCursor out String endVar\r\n"
      "  fs.enumFileList(w, \"FILES\")\r\n"
      "  if not tc.open(\"FILES\") then return \"not made\" endIf\r\n"
      "  out = tc.fieldName(1) + \",\" + tc.fieldName(2) + \",\" + tc.fieldName(3) + \",\" + tc.fieldName(4) + \",\" + "
      "tc.fieldName(5) + \":\"\r\n"
      "  out = out + String(tc.(1), \"=\", tc.(2), \";\")\r\n"
      "  while tc.nextRecord()\r\n"
      "    out = out + String(tc.(1), \"=\", tc.(2), \";\")\r\n"
      "  endWhile\r\n"
      "  return out\r\n"
      "endProc\r\n"
      "proc unassigned(w String) LongInt\r\n"
      "  var fs FileSystem endVar\r\n"
      "  fs.unAssign()\r\n"
      "  if fs.isAssigned() then return -1 endIf\r\n"
      "  if fs.findFirst(w) then return -2 endIf\r\n"
      "  if fs.makeDir(\"NEVER\") then return -3 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(0u, s.text("find", (work + "\\LIST\\a.*").c_str()).find("a.txt 5"));
  // The first 18 characters are the name, a space and ten digits; the access rights after them
  // stay out of the comparison.
  EXPECT_EQ("big.bin 1073741824", s.text("find", "LIST\\big.bin").substr(0, 18));
  EXPECT_EQ("none", s.text("find", "LIST\\*.none"));
  // The script gets error codes as signed 16-bit numbers, so 34851 arrives as 34851 - 65536 =
  // -30685. Codes that run() stores through its third argument are compared unsigned instead.
  EXPECT_EQ(std::int16_t(34851), s.run("noCurrent", ""));
  std::string names = s.text("names", "LIST\\*.*");
  std::vector<std::string> listed;
  // The script ends each name with ";", so the loop stops after the last one without losing a
  // piece. The names are then sorted because the order of the listing is not part of the check.
  for (std::size_t at = 0, end; (end = names.find(';', at)) != std::string::npos; at = end + 1)
    listed.push_back(names.substr(at, end - at));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ((std::vector<std::string>{".", "..", "a.txt", "big.bin"}), listed) << names;
  const std::string table = s.text("table", "LIST\\*.*");
  EXPECT_EQ(0u, table.find("Name,Size,Attributes,Date,Time:")) << table;
  // The colon closes the header the script wrote, so this also requires "." to be the first record
  // of the table.
  EXPECT_NE(std::string::npos, table.find(":.=")) << table;
  EXPECT_NE(std::string::npos, table.find(";..=")) << table;
  EXPECT_NE(std::string::npos, table.find("big.bin=5,368,709,120.00;")) << table;
  EXPECT_NE(std::string::npos, table.find("a.txt=5.00;")) << table;
  // 1 is reached only if the value is unassigned and both the search and makeDir answer False;
  // each negative number marks the step that did not.
  EXPECT_EQ(1, s.run("unassigned", "LIST\\*.*"));
  EXPECT_NE(0, access(host("NEVER").c_str(), F_OK));
}

TEST_F(FileSystemScript, FileAndFolderOperations) {
  Script s(
      "proc makeDeep(w String) LongInt\r\n"
      "  var fs FileSystem endVar\r\n"
      "  if not fs.makeDir(w) then return 0 endIf\r\n"
      "  if not isDir(w) then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc copyOver(w String) LongInt\r\n"
      "  var fs FileSystem endVar\r\n"
      "  if not fs.copy(\"SRC.TXT\", w) then return 0 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc rights(w String) String\r\n"
      "  if not setFileAccessRights(\".R.TXT\", w) then return \"refused \" + String(errorCode()) endIf\r\n"
      "  return \"[\" + getFileAccessRights(\".R.TXT\") + \"]\"\r\n"
      "endProc\r\n"
      "proc removeIt(w String) LongInt\r\n"
      "  var fs FileSystem endVar\r\n"
      "  if not isFile(w) then return -1 endIf\r\n"
      "  if not fs.delete(w) then return 0 endIf\r\n"
      "  if isFile(w) then return -2 endIf\r\n"
      "  if fs.delete(w) then return -3 endIf\r\n"
      "  return errorCode()\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // None of the three folders exists beforehand, so one makeDir call has to create the parents as
  // well.
  EXPECT_EQ(1, s.run("makeDeep", "ONE\\TWO\\THREE"));
  struct stat st {};
  EXPECT_EQ(0, stat(host("ONE/TWO/THREE").c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  touch("SRC.TXT", "new contents");
  touch("DST.TXT", "old");
  // DST.TXT already holds "old", so this copy must replace a file and not just create one.
  EXPECT_EQ(1, s.run("copyOver", "DST.TXT"));
  std::ifstream in(host("DST.TXT"));
  std::string got;
  std::getline(in, got);
  EXPECT_EQ("new contents", got);
  ASSERT_EQ(0, unlink(host("SRC.TXT").c_str()));
  DWORD code = 0;
  // The script itself can return only 0 or 1, so -1000 shows that it was stopped by the error. A
  // missing source stops copy, whereas a second delete below answers False and leaves its code for
  // errorCode().
  EXPECT_EQ(-1000, s.run("copyOver", "DST.TXT", &code));
  EXPECT_EQ(34850u, code);
  // The host keeps the read-only state; a name that starts with "." is hidden and a plain file
  // is an archive.
  touch(".R.TXT");
  EXPECT_EQ("[RHA]", s.text("rights", "rha"));
  // Setting "h" alone takes the R of the step before away again. H and A would show in any case,
  // from the name and from its being a plain file.
  EXPECT_EQ("[HA]", s.text("rights", "h"));
  EXPECT_EQ("refused " + std::to_string(std::int16_t(35067)), s.text("rights", "xyz"));
  touch("GONE.TXT");
  EXPECT_EQ(std::int16_t(34850), s.run("removeIt", "GONE.TXT"));
}

TEST_F(FileSystemScript, DriveQueries) {
  Script s(
      "proc sizes(w String) String\r\n"
      "  var fs FileSystem endVar\r\n"
      "  if fs.existDrive(\"Q\") then return \"Q exists\" endIf\r\n"
      "  if not fs.existDrive(\"c\") then return \"no C\" endIf\r\n"
      "  if fs.totalDiskSpace(2) <> fs.totalDiskSpace(\"C\") or fs.totalDiskSpace(2.9) <> fs.totalDiskSpace(2) then\r\n"
      "    return \"differ\"\r\n"
      "  endIf\r\n"
      "  if fs.drives().search(\"C\") = 0 then return fs.drives() endIf\r\n"
      "  return \"same\"\r\n"
      "endProc\r\n"
      "proc fixedQ(w String) LongInt\r\n"
      "  var fs FileSystem endVar\r\n"
      "  fs.isFixed(\"Q\")\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // The script compares drive number 2 with the letter C, and 2.9 with 2, so a fraction must be
  // cut off and not rounded up to 3. If C is not among the drives, the answer is the list itself.
  EXPECT_EQ("same", s.text("sizes"));
  DWORD code = 0;
  // The first procedure has already required that Q does not exist; asking whether it is fixed
  // must stop the script before its return 1.
  EXPECT_EQ(-1000, s.run("fixedQ", "", &code));
  EXPECT_EQ(37381u, code);
}

// Names and directories checked, the engine's directory locks, and the desktop's directories
// refused before anything is handed over.
TEST_F(FileSystemScript, ValidNamesDirectoryLocksAndTheDesktopsDirectories) {
  Script s(
      "proc valid(w String) String\r\n"
      "  return String(isValidFile(w)) + \" \" + String(isValidDir(w))\r\n"
      "endProc\r\n"
      "proc validDir(w String) String\r\n"
      "  return String(isValidDir(w))\r\n"
      "endProc\r\n"
      "proc lock(w String) String\r\n"
      "  if not setDirLock(w) then return \"refused \" + String(errorCode()) endIf\r\n"
      "  if not clearDirLock(w) then return \"kept \" + String(errorCode()) endIf\r\n"
      "  return \"done\"\r\n"
      "endProc\r\n"
      "proc work(w String) String\r\n"
      "  if setWorkingDir(w) then return \"handed\" endIf\r\n"
      "  return String(errorCode())\r\n"
      "endProc\r\n"
      "proc priv(w String) String\r\n"
      "  if setPrivDir(w) then return \"handed\" endIf\r\n"
      "  return String(errorCode())\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // A name without a final backslash is a file name: the directory checked is the current one.
  ASSERT_TRUE(SetCurrentDirectoryA(work.c_str()));
  EXPECT_EQ("True True", s.text("valid", "REPORT.TXT"));
  EXPECT_EQ("True", s.text("validDir", work.c_str()));
  // Only the answer for the file name is compared, since the question mark says nothing about the
  // directory.
  EXPECT_EQ("False", s.text("valid", "A?B.TXT").substr(0, 5));
  EXPECT_EQ("False True", s.text("valid", ""));  // no file name; the current directory
  // The final backslash makes GONE part of the directory, so a folder that does not exist is what
  // gets checked.
  EXPECT_EQ("False", s.text("validDir", (work + "\\GONE\\").c_str()));
  ASSERT_EQ(0, mkdir(host("LOCKED").c_str(), 0755));
  EXPECT_EQ("done", s.text("lock", (work + "\\LOCKED").c_str()));
  EXPECT_EQ("refused " + std::to_string(std::int16_t(35144)), s.text("lock", (work + "\\MISSING").c_str()));
  // A directory path of 248 characters is refused before the engine is asked.
  const std::string long248 = work + "\\" + std::string(247 - work.size(), 'D');
  // The length is work, one backslash and 247 - work.size() letters, which makes 248 for any work
  // of up to 247 characters. The assertion keeps the limit test honest if that sum is edited.
  ASSERT_EQ(248u, long248.size());
  EXPECT_EQ("refused " + std::to_string(std::int16_t(35144)), s.text("lock", long248.c_str()));
  // The same missing folder gives different codes: 35064 for the working directory and 35144 for
  // the private one. "handed" would mean the request had been accepted.
  EXPECT_EQ(std::to_string(std::int16_t(35064)), s.text("work", "MISSING"));
  EXPECT_EQ(std::to_string(std::int16_t(35144)), s.text("priv", "MISSING"));
}

}  // namespace filesystem_test
}  // namespace kelsystest
