// The session's kept descriptions of tables no cursor has open: a query run describes
// its tables from here instead of opening each file again. A kept description answers
// only while its file is the one it was read from and nothing has been committed to it
// since: the file's identity, size and time and those of its write-ahead log (another
// process's change), and the count of commits this process made to the file (any
// change here, however quick). A protected or dBASE table is never kept (the session's
// passwords are asked each time).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core.h"

namespace zqe {

struct Described {
  std::vector<ZqeFieldDesc> fields;
  std::vector<std::string> namesUtf8;
  WORD driver = 0;  // the number of the table's language driver
};

// Counts the commits of the connection's files (every connection the engine opens).
void CountCommits(sqlite3* db);
// The kept description of the table file at path, or none.
std::shared_ptr<const Described> KeptDescription(const std::string& path);
// The description of an open table; keepable: whether it may be kept (not for a protected,
// dBASE or temporary table).
std::shared_ptr<const Described> DescribeTable(Table& t, bool* keepable);
// Keeps it for the file at path in the state the file is in now: after the last use of the
// table closed it (closing changes the log's state).
void KeepDescription(const std::string& path, std::shared_ptr<const Described> d);
void ForgetDescriptions();
// This process has just made the table file at path and closed it: until the file
// changes, it is known to be a sound table (a table made again in its place need not
// open it whole to be sure it replaces a table).
void NoteMadeTable(const std::string& path);
bool IsMadeTable(const std::string& path);
// The image of an empty table file as a create made it, kept for the process by everything
// the file was made from (its statements and the rows of its description): a table made
// again from the same starts from the image instead of being built anew.
std::shared_ptr<const std::string> KeptTableImage(const std::string& key);
void KeepTableImage(const std::string& key, std::string image);
// The table file at path was just made by this process from what the key names (as
// KeptTableImage's); MadeFrom answers the key while the file stays as it was made ("" when
// it has changed since, or was made otherwise): its description is the key's.
void NoteMadeFrom(const std::string& path, const std::string& key);
std::string MadeFrom(const std::string& path);
// Whether the file now at path is still the one made there from key (its identity alone:
// a connection that has just opened it may have started its log).
bool StillMadeFrom(const std::string& path, const std::string& key);
// A fingerprint of the file's state as KeptDescription checks it ("" when it is gone).
std::string FileStateOf(const std::string& path);

// The column summaries of whole tables, kept for the process beyond the table's last close
// while the file's contents are unchanged: the file's identity, size and time, its
// write-ahead log's while the log holds anything (an empty log comes and goes with the
// opens), and this process's commits to it. Only for a table whose commits are counted
// (SummaryKeepable).
// The state is taken before the summary is computed, so a write during it is seen later.
bool SummaryKeepable(const Table& t);
std::string SummaryStateOf(const std::string& path);
bool KeptSummary(const std::string& path, WORD field, const std::string& state, ZqeColumnSummary* out);
void KeepSummary(const std::string& path, WORD field, const std::string& state, const ZqeColumnSummary& value);

}  // namespace zqe
