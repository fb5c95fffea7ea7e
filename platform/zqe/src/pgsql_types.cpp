// The server driver's field types both ways: the engine's field of a server column and how
// the column is read and written, the server type of an engine field, the keys walks order
// by, and a server value as the engine reads it.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "pgsql_server.h"

namespace zqe {
namespace pg {

// The engine's field of a server column, and how the column is read and written. A type
// without a mapping is read as its text form and cannot be written.
void MapServerType(const std::string& type, const std::string& comment, bool identity, ZqeFieldDesc& d,
                   PgColumn& c) {
  const std::string& q = c.quoted;
  auto sized = [&](const char* prefix, int* n) {
    size_t len = std::strlen(prefix);
    if (type.compare(0, len, prefix) != 0) return false;
    *n = 0;
    if (type.size() > len && type[len] == '(') *n = std::atoi(type.c_str() + len + 1);
    return type.size() == len || type[len] == '(';
  };
  int n = 0;
  d.subType = 0;
  d.units1 = d.units2 = 0;
  if (sized("character varying", &n) || sized("character", &n)) {
    if (n > 0 && n <= 255) {
      d.type = ZQE_FLD_ALPHA;
      d.units1 = SHORT(n);
      c.readExpr = q + "::text";
    } else {
      d.type = ZQE_FLD_BLOB;
      d.subType = ZQE_SUB_MEMO;
      c.readExpr = q + "::text";
    }
    c.castTo = "::text";
  } else if (type == "text") {
    d.type = ZQE_FLD_BLOB;
    d.subType = comment == "zqe:fmtmemo" ? ZQE_SUB_FMTMEMO : ZQE_SUB_MEMO;
    c.readExpr = q;
    c.castTo = "::text";
  } else if (type == "smallint") {
    d.type = ZQE_FLD_SHORT;
    c.readExpr = q;
    c.castTo = "::int2";
  } else if (type == "integer") {
    d.type = ZQE_FLD_LONG;
    if (identity) d.subType = ZQE_SUB_AUTOINC;
    c.readExpr = q;
    c.castTo = "::int4";
  } else if (type == "bigint") {
    d.type = ZQE_FLD_BCD;
    d.units1 = 19;
    c.readExpr = q;
    c.castTo = "::int8";
    c.int8 = true;
  } else if (type == "real" || type == "double precision") {
    d.type = ZQE_FLD_NUMBER;
    c.readExpr = q + "::float8";
    c.castTo = "::float8";
  } else if (type == "money") {
    d.type = ZQE_FLD_NUMBER;
    d.subType = ZQE_SUB_MONEY;
    c.readExpr = q + "::numeric::float8";
    c.castTo = "::numeric::money";
    c.decimal = true;
  } else if (type.compare(0, 7, "numeric") == 0) {
    int p = 0, s = 0;
    if (type.size() > 8 && std::sscanf(type.c_str(), "numeric(%d,%d)", &p, &s) >= 1 && p <= 32) {
      d.type = ZQE_FLD_BCD;
      d.units1 = SHORT(p);
      d.units2 = SHORT(s);
      c.readExpr = q + "::text";
      c.castTo = "::numeric";
    } else {
      d.type = ZQE_FLD_NUMBER;
      c.readExpr = q + "::float8";
      c.castTo = "::numeric";
      c.decimal = true;
    }
  } else if (type == "date") {
    d.type = ZQE_FLD_DATE;
    c.readExpr = "(" + q + " - DATE '0001-01-01' + 1)";
  } else if (type.compare(0, 4, "time") == 0 && type.compare(0, 9, "timestamp") != 0 &&
             type.find("with time zone") == std::string::npos) {
    d.type = ZQE_FLD_TIME;
    c.readExpr = "round(extract(epoch from " + q + ") * 1000)::int8";
  } else if (type.compare(0, 9, "timestamp") == 0) {
    d.type = ZQE_FLD_TIMESTAMP;
    c.readExpr = "(round(extract(epoch from (" + q + "::timestamp - TIMESTAMP '0001-01-01')) * 1000) + 86400000)::float8";
  } else if (type == "boolean") {
    d.type = ZQE_FLD_LOGICAL;
    c.readExpr = q + "::int";
    c.castTo = "::int::boolean";
  } else if (type == "bytea") {
    // Bytes of the record itself carry their kind and size in the column's comment
    // ("zqe:bytes:<n>", "zqe:varbytes:<n>"); any other bytea is a BLOB.
    int size = 0;
    char rest = 0;
    if (std::sscanf(comment.c_str(), "zqe:bytes:%d%c", &size, &rest) == 1 && size >= 1 && size <= 255) {
      d.type = ZQE_FLD_BYTES;
      d.units1 = SHORT(size);
    } else if (std::sscanf(comment.c_str(), "zqe:varbytes:%d%c", &size, &rest) == 1 && size >= 1 && size <= 4096) {
      d.type = ZQE_FLD_VARBYTES;
      d.units1 = SHORT(size);
    } else {
      d.type = ZQE_FLD_BLOB;
      d.subType = comment == "zqe:graphic" ? ZQE_SUB_GRAPHIC : comment == "zqe:ole" ? ZQE_SUB_OLE : ZQE_SUB_BINARY;
    }
    c.readExpr = q;
    c.binary = true;
  } else {
    // Shown with its text form, never written.
    d.type = ZQE_FLD_ALPHA;
    d.units1 = 255;
    c.readExpr = "left(" + q + "::text, 255)";
    c.readOnly = true;
  }
  if (d.type == ZQE_FLD_DATE) c.castTo = "";
}

// The parameter placeholder of field i as the column's value.
std::string WriteExpr(const Field& f, const PgColumn& c, int n) {
  std::string p = "$" + std::to_string(n);
  switch (f.desc.type) {
    case ZQE_FLD_DATE: return "(DATE '0001-01-01' + (" + p + "::int - 1))";
    case ZQE_FLD_TIME: return "(TIME '00:00' + " + p + "::int8 * INTERVAL '1 millisecond')";
    case ZQE_FLD_TIMESTAMP:
      return "(TIMESTAMP '0001-01-01' + (" + p + "::float8 - 86400000) * INTERVAL '1 millisecond')";
    default: return c.binary ? p + "::bytea" : p + c.castTo;
  }
}

// The server type of an engine field; empty when the engine type has none.
std::string ServerTypeOf(const ZqeFieldDesc& d, std::string& comment) {
  comment.clear();
  switch (d.type) {
    case ZQE_FLD_ALPHA: return "varchar(" + std::to_string(d.units1 > 0 ? d.units1 : 1) + ")";
    case ZQE_FLD_SHORT: return "smallint";
    case ZQE_FLD_LONG:
      return d.subType == ZQE_SUB_AUTOINC ? "integer GENERATED BY DEFAULT AS IDENTITY" : "integer";
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE: return d.subType == ZQE_SUB_MONEY ? "money" : "double precision";
    case ZQE_FLD_BCD:
      return "numeric(" + std::to_string(d.units1 > 0 && d.units1 <= 32 ? d.units1 : 32) + "," +
             std::to_string(std::max<int>(0, std::min<int>(d.units2, 32))) + ")";
    case ZQE_FLD_DATE: return "date";
    case ZQE_FLD_TIME: return "time(3)";
    case ZQE_FLD_TIMESTAMP: return "timestamp(3)";
    case ZQE_FLD_LOGICAL: return "boolean";
    case ZQE_FLD_BYTES:
    case ZQE_FLD_VARBYTES:
      if (d.units1 < 1 || d.units1 > (d.type == ZQE_FLD_BYTES ? 255 : 4096)) return "";
      comment = (d.type == ZQE_FLD_BYTES ? "zqe:bytes:" : "zqe:varbytes:") + std::to_string(d.units1);
      return "bytea";
    case ZQE_FLD_BLOB:
      if (d.subType == ZQE_SUB_MEMO) return "text";
      if (d.subType == ZQE_SUB_FMTMEMO) return comment = "zqe:fmtmemo", "text";
      if (d.subType == ZQE_SUB_GRAPHIC) return comment = "zqe:graphic", "bytea";
      if (d.subType == ZQE_SUB_OLE) return comment = "zqe:ole", "bytea";
      return "bytea";
    default: return "";
  }
}

char CompareKind(const Field& f, const PgColumn& c) {
  if (c.binary) return 0;
  if (c.int8) return 'n';
  switch (f.desc.type) {
    case ZQE_FLD_ALPHA:
    case ZQE_FLD_BLOB: return 't';
    case ZQE_FLD_BCD: return 0;  // decimal text: its order is not the text's
    default: return 'n';
  }
}

// Walks in the order of fields read the server in the order of each field's key: whether
// the value is there (blank values come first, as the engine orders them), then the value,
// never NULL, so that a page starts after the last row read with one row comparison that
// the server's index on the same keys answers. Indexes the engine makes are on these keys.
std::string KeyValue(const Field& f, const PgColumn& c) {
  return CompareKind(f, c) == 't' ? "((" + c.readExpr + ") COLLATE \"C\")" : "(" + c.readExpr + ")";
}
// The type of a field's key value as a parameter; its value standing for a blank.
std::string KeyCast(const Field& f, const PgColumn& c) {
  if (c.int8) return "::int8";
  switch (f.desc.type) {
    case ZQE_FLD_ALPHA:
    case ZQE_FLD_BLOB: return "::text";
    case ZQE_FLD_BYTES:
    case ZQE_FLD_VARBYTES: return "::bytea";
    case ZQE_FLD_SHORT: return "::int2";
    case ZQE_FLD_TIME: return "::int8";
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_TIMESTAMP: return "::float8";
    default: return "::int4";
  }
}
const char* BlankKey(const Field& f, const PgColumn& c) {
  std::string cast = KeyCast(f, c);
  return cast == "::text" || cast == "::bytea" ? "" : "0";
}
std::string KeyPresent(const Field& f, const PgColumn& c) { return "(" + KeyValue(f, c) + " IS NOT NULL)"; }
std::string KeyOf(const Field& f, const PgColumn& c) {
  return "coalesce(" + KeyValue(f, c) + ", '" + BlankKey(f, c) + "'" + KeyCast(f, c) + ")";
}

// Plans: 1 one row by its identity; 2 a walk, with the conditions the server takes in

// Whether bytes are well-formed UTF-8 (the server refuses a text that is not).
bool Utf8Ok(const char* t, size_t n) {
  const auto* u = reinterpret_cast<const unsigned char*>(t);
  for (size_t i = 0; i < n;) {
    unsigned char b = u[i];
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (!len || i + len > n) return false;
    for (size_t k = 1; k < len; k++)
      if ((u[i + k] & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

}  // namespace pg

ServerValueRead ReadServerValue(const ZqeFieldDesc& d, bool binary, const char* text, size_t length, ServerValue& out) {
  out = ServerValue{};
  if (binary) {
    size_t n = 0;
    unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &n);
    if (!b) return ServerValueRead::NoMemory;
    out.kind = ServerValue::Bytes;
    out.bytes.assign(reinterpret_cast<const char*>(b), n);
    PQfreemem(b);
    // Bytes longer than the field (written by another program) are refused, never cut.
    const bool sized = d.type == ZQE_FLD_BYTES || d.type == ZQE_FLD_VARBYTES;
    return sized && n > size_t(d.units1) ? ServerValueRead::TooLong : ServerValueRead::Ok;
  }
  switch (d.type) {
    case ZQE_FLD_ALPHA:
    case ZQE_FLD_BCD:
    case ZQE_FLD_BLOB:
      out.kind = ServerValue::Text;
      out.bytes.assign(text, length);
      break;
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_TIMESTAMP:
      out.kind = ServerValue::Real;
      out.real = std::strtod(text, nullptr);
      break;
    default:
      out.kind = ServerValue::Integer;
      out.integer = std::strtoll(text, nullptr, 10);
      break;
  }
  return ServerValueRead::Ok;
}

}  // namespace zqe
