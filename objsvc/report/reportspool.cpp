// The report run's value spool: finished summary values with the group, page or record they
// belong to, so that a header can show a total that only a look-ahead could compute, and a
// reservation that makes the lookup fail until the level that computes it has ended.
#include <fcntl.h>
#include <unistd.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"
#include "objsvc/props.h"
#include "objsvc/reportdata.h"
#include "vrplat/hostpath.h"
#include "vrplat/lebytes.h"

namespace objsvc {
namespace {

constexpr std::uint32_t kStep = 32768;
constexpr int kNoMemory = 33025, kInternal = 33026;
constexpr std::uint32_t kHeader = 20;

// Types whose values are stored out of place, through an offset to a complete record.
bool throughOffset(int valueType) { return valueType == kRPScript || valueType == kRPText || valueType == kRPProp; }

using vrplat::le::Get32;
using vrplat::le::Put32;

struct Header {
  std::uint32_t key, kind, contextLength, state, valueLength;
};

}  // namespace

int ValueSpool::open(bool fileMode) {
  close();
  LPSTR name = UniqueFilename("__R", "OUT", FALSE);
  if (!name) return kNoMemory;
  name_ = name;
  fastfree(name);
  // Made exclusively, readable by the user alone: the values are the report's data.
  std::string host;
  int fd = vrplat::HostPathOf(name_.c_str(), host) ? ::open(host.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600)
                                                    : -1;
  if (fd >= 0) ::close(fd);
  HANDLE h = fd >= 0 ? CreateFileA(name_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr)
                     : INVALID_HANDLE_VALUE;
  if (h == INVALID_HANDLE_VALUE) {
    if (fd >= 0) FileDelete(name_.c_str());
    name_.clear();
    return kInternal;
  }
  file_ = h;
  write_ = read_ = end_ = 0;
  fileMode_ = fileMode;
  if (!fileMode_) {
    try {
      buffer_.assign(kStep, 0);
    } catch (...) {
      fileMode_ = true;
    }
  }
  return 0;
}

void ValueSpool::close() {
  if (!file_) return;
  CloseHandle(file_);
  file_ = nullptr;
  FileDelete(name_.c_str());
  name_.clear();
  std::vector<std::uint8_t>().swap(buffer_);
  write_ = read_ = end_ = 0;
}

int ValueSpool::grow(std::uint32_t need) {
  std::size_t capacity = buffer_.size();
  while (need >= capacity) capacity += kStep;
  if (capacity == buffer_.size()) return 0;
  try {
    buffer_.resize(capacity, 0);
  } catch (...) {
    return kInternal;  // the buffer and the positions stay as they were
  }
  return 0;
}

int ValueSpool::write(const void* bytes, int n) {
  if (!file_) return kInternal;
  if (n <= 0) return 0;
  if (fileMode_) {
    DWORD done = 0;
    if (SetFilePointer(file_, LONG(write_), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !WriteFile(file_, bytes, DWORD(n), &done, nullptr) || done != DWORD(n))
      return kInternal;
  } else {
    if (std::uint64_t(write_) + std::uint32_t(n) > 0x7FFFFFFFu) return kInternal;
    if (int rc = grow(write_ + std::uint32_t(n))) return rc;
    std::memcpy(buffer_.data() + write_, bytes, std::size_t(n));
  }
  write_ += std::uint32_t(n);
  if (!fileMode_) end_ = std::max(end_, write_);
  return 0;
}

int ValueSpool::writeFiller(std::uint8_t byte, int n) {
  if (n <= 0) return kInternal;
  if (fileMode_) {
    for (int i = 0; i < n; ++i)
      if (int rc = write(&byte, 1)) return rc;
    return 0;
  }
  std::vector<std::uint8_t> fill(std::size_t(n), byte);
  return write(fill.data(), n);
}

int ValueSpool::writeValueProp(const ValueProp* v, std::uint32_t* size) {
  if (!file_) return kInternal;
  std::uint32_t bytes = 0;
  if (fileMode_) {
    if (SetFilePointer(file_, LONG(write_), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return kInternal;
    if (int rc = PRwriteValueProp(file_, v, &bytes)) return rc;
  } else {
    // The stored form is the record and the text after it.
    const std::uint32_t need = std::uint32_t(sizeof(ValueProp)) +
                               (v && v->type == kVTText && VPtext(v) ? std::uint32_t(std::strlen(VPtext(v))) + 1 : 0);
    if (int rc = grow(write_ + need)) return rc;
    if (int rc = PRwriteValuePropMem(buffer_.data() + write_, std::uint32_t(buffer_.size() - write_), v, &bytes))
      return rc;
  }
  write_ += bytes;
  if (!fileMode_) end_ = std::max(end_, write_);
  if (size) *size = bytes;
  return 0;
}

int ValueSpool::read(void* bytes, int n) {
  if (!file_ || n < 0) return kInternal;
  if (fileMode_) {
    DWORD done = 0;
    if (SetFilePointer(file_, LONG(read_), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !ReadFile(file_, bytes, DWORD(n), &done, nullptr) || done != DWORD(n))
      return kInternal;
  } else {
    if (write_ == 0 || std::uint64_t(read_) + std::uint32_t(n) > write_) return kInternal;
    std::memcpy(bytes, buffer_.data() + read_, std::size_t(n));
  }
  read_ += std::uint32_t(n);
  return 0;
}

int ValueSpool::readValueProp(ValueProp* v) {
  if (!file_) return kInternal;
  std::uint32_t bytes = 0;
  if (fileMode_) {
    if (SetFilePointer(file_, LONG(read_), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return kInternal;
    if (int rc = PRreadValueProp(file_, v, &bytes)) return rc;
  } else {
    if (read_ >= write_) return kInternal;
    if (int rc = PRreadValuePropMem(buffer_.data() + read_, write_ - read_, v, &bytes)) return rc;
  }
  read_ += bytes;
  return 0;
}

namespace {

int seek(HANDLE file, bool fileMode, std::uint32_t end, std::uint32_t& position, std::int64_t offset, int origin) {
  std::int64_t to = 0;
  if (origin == 0) {
    to = offset;
  } else if (origin == 1) {
    to = std::int64_t(position) + offset;
  } else if (origin == 2) {
    if (fileMode) {
      DWORD size = GetFileSize(file, nullptr);
      if (size == INVALID_FILE_SIZE) return kInternal;
      to = std::int64_t(size) + offset;
    } else {
      to = end;  // the end mark; the offset does not count
    }
  } else {
    return kInternal;
  }
  if (to < 0 || to > 0x7FFFFFFF) return kInternal;
  position = std::uint32_t(to);
  return 0;
}

}  // namespace

int ValueSpool::seekWrite(std::int64_t offset, int origin) {
  return file_ ? seek(file_, fileMode_, end_, write_, offset, origin) : kInternal;
}
int ValueSpool::seekRead(std::int64_t offset, int origin) {
  return file_ ? seek(file_, fileMode_, end_, read_, offset, origin) : kInternal;
}

int ValueSpool::writeHeader(std::uint32_t key, std::uint32_t kind, std::uint32_t contextLength, std::uint32_t state,
                            std::uint32_t valueLength) {
  std::uint8_t h[kHeader];
  Put32(h, key), Put32(h + 4, kind), Put32(h + 8, contextLength), Put32(h + 12, state), Put32(h + 16, valueLength);
  return write(h, int(kHeader));
}

// The value's spool form: a serialized value property for the value-property types, else the
// value's own spool image (texts with their zero).
int ValueSpool::valueBytes(RPValue* value, std::vector<std::uint8_t>& out) {
  out.clear();
  if (value->type() == kRPProp || value->type() == kRPScript) {
    ValueProp v;
    NewValueProp(&v);
    value->fillValueProp(&v);
    if (v.type == kVTMemo) {
      // A memo (a First or Last over a memo term) is kept as its text: the spool holds no
      // pointer. A memo without text, or one that cannot be read, is kept blank.
      ValueProp text;
      NewValueProp(&text);
      const bool blank = (v.flags & (kVPBlank | kVPError)) != 0;
      if (blank || ConvertValueProp(&v, &text, kVTText, 0, nullptr) != 0 || !VPtext(&text)) {
        FreeValueProp(&text);
        text.type = kVTText;
        text.flags |= kVPBlank;
        VPset(&text, static_cast<char*>(std::calloc(1, 1)));
        if (VPtext(&text)) text.flags |= kVPOwns;
      }
      FreeValueProp(&v);
      v = text;
    }
    std::uint32_t need = std::uint32_t(sizeof(ValueProp)) +
                         (v.type == kVTText && VPtext(&v) ? std::uint32_t(std::strlen(VPtext(&v))) + 1 : 0);
    out.assign(need, 0);
    std::uint32_t bytes = 0;
    const int rc = PRwriteValuePropMem(out.data(), need, &v, &bytes);
    FreeValueProp(&v);
    out.resize(rc ? 0 : bytes);
    return rc;
  }
  value->writeSpool(out);
  return 0;
}

int ValueSpool::lookup(std::uint32_t start, const SpoolSlot& slot, Found* found) {
  if (found) *found = Found{};
  if (!file_ || setReadPosition(start)) return 0;
  auto readHeader = [&](Header& h) {
    std::uint8_t b[kHeader];
    if (read(b, int(kHeader))) return false;
    h = {Get32(b), Get32(b + 4), Get32(b + 8), Get32(b + 12), Get32(b + 16)};
    return true;
  };
  std::vector<std::uint8_t> context;
  for (;;) {
    Header h;
    if (!readHeader(h)) return 0;
    if (h.key != slot.key) {
      if (seekRead(std::int64_t(h.contextLength) + h.valueLength, 1)) return 0;
      continue;
    }
    if (h.state == kSpoolReserved) return 0;
    // Where the scan goes on when this record is not the one.
    std::uint32_t resume = read_ + h.contextLength + h.valueLength;
    if (h.state == kSpoolOffset) {
      std::uint8_t to[4];
      if (seekRead(h.contextLength, 1) || read(to, 4) || setReadPosition(Get32(to)) || !readHeader(h)) return 0;
      if (h.state != kSpoolValue && h.state != kSpoolBlank) return 0;
    } else if (h.state != kSpoolValue && h.state != kSpoolBlank) {
      return 0;
    }
    context.assign(h.contextLength, 0);
    if (h.contextLength && read(context.data(), int(h.contextLength))) return 0;
    if (slot.contextKind != kCtxWhole && context != slot.context) {
      if (setReadPosition(resume)) return 0;
      continue;
    }
    if (!found) return 1;
    if (h.state == kSpoolBlank) return 1;
    found->blank = false;
    if (slot.valueType == kRPProp || slot.valueType == kRPScript) {
      // The value property comes whole, its text copied; never bytes that point at the spool.
      NewValueProp(&found->prop);
      if (readValueProp(&found->prop)) {
        found->blank = true;
        return 1;
      }
      found->hasProp = true;
      return 1;
    }
    found->value.assign(h.valueLength, 0);
    if (h.valueLength && read(found->value.data(), int(h.valueLength))) found->blank = true;
    return 1;
  }
}

int ValueSpool::reserve(SpoolSlot& slot, std::uint32_t start, int payloadSize) {
  if (slot.flags & kSpoolHoldingFlag) return 0;
  if (lookup(start, slot, nullptr)) return 0;
  if (!(slot.flags & kSpoolHeaderFlag)) slot.flags |= kSpoolReservedFlag;
  slot.flags |= kSpoolHoldingFlag;
  if (int rc = seekWrite(0, 2)) return rc;
  slot.offset = write_;
  const bool out = throughOffset(slot.valueType);
  const std::uint32_t contextLength = out ? 0 : std::uint32_t(slot.context.size());
  // A header reservation ends as an offset: room for one however small the value.
  std::uint32_t valueLength = out ? 4 : std::uint32_t(std::max(payloadSize, 0));
  if (slot.flags & kSpoolHeaderFlag) valueLength = std::max(valueLength, 4u);
  if (int rc = writeHeader(slot.key, slot.contextKind, contextLength, kSpoolReserved, valueLength)) return rc;
  if (contextLength)
    if (int rc = write(slot.context.data(), int(contextLength))) return rc;
  if (valueLength)
    if (int rc = writeFiller(0, int(valueLength))) return rc;
  return 0;
}

int ValueSpool::finish(SpoolSlot& slot, std::uint32_t start, RPValue* value) {
  const bool reserved = (slot.flags & kSpoolHoldingFlag) != 0;
  auto done = [&](int rc) {
    slot.flags = (slot.flags & kSpoolHeaderFlag) ? slot.flags & ~(kSpoolHeaderFlag | kSpoolHoldingFlag) : 0;
    return rc;
  };
  if (!file_) return done(kInternal);
  const bool blank = !value || value->isBlank();
  std::vector<std::uint8_t> bytes;
  if (!blank)
    if (int rc = valueBytes(value, bytes)) return done(rc);
  // A complete record at the end: header, context, value.
  auto append = [&](std::uint32_t& at) {
    if (int rc = seekWrite(0, 2)) return rc;
    at = write_;
    if (int rc = writeHeader(slot.key, slot.contextKind, std::uint32_t(slot.context.size()),
                             blank ? kSpoolBlank : kSpoolValue, std::uint32_t(bytes.size())))
      return rc;
    if (!slot.context.empty())
      if (int rc = write(slot.context.data(), int(slot.context.size()))) return rc;
    if (!bytes.empty())
      if (int rc = write(bytes.data(), int(bytes.size()))) return rc;
    return 0;
  };
  // The slot itself is not looked up: its own reservation would stop the scan.
  if (!reserved) {
    if (lookup(start, slot, nullptr)) return done(0);
    std::uint32_t at = 0;
    return done(append(at));
  }
  // Read back the reserved header.
  if (setReadPosition(slot.offset)) return done(kInternal);
  std::uint8_t hb[kHeader];
  if (int rc = read(hb, int(kHeader))) return done(rc);
  const std::uint32_t contextLength = Get32(hb + 8), valueLength = Get32(hb + 16);
  const bool viaOffset = throughOffset(slot.valueType) || (slot.flags & kSpoolHeaderFlag) ||
                         (!blank && bytes.size() > valueLength);
  // A blank value whose slot has room for its context is stored in place as blank; the types
  // stored out of place keep no context in the slot, so their blank goes through the offset too.
  std::uint32_t state = viaOffset ? kSpoolOffset : blank ? kSpoolBlank : kSpoolValue;
  if (blank && !throughOffset(slot.valueType)) state = kSpoolBlank;
  if (int rc = seekWrite(0, 2)) return done(rc);
  std::uint32_t target = 0;
  if (state == kSpoolOffset)
    if (int rc = append(target)) return done(rc);
  const std::uint32_t end = write_;
  if (int rc = setWritePosition(slot.offset)) return done(rc);
  if (int rc = writeHeader(slot.key, slot.contextKind, contextLength, state, valueLength)) return done(rc);
  if (contextLength) {
    std::vector<std::uint8_t> context(slot.context);
    context.resize(contextLength, 0);
    if (int rc = write(context.data(), int(contextLength))) return done(rc);
  }
  if (state == kSpoolOffset) {
    std::uint8_t to[4];
    Put32(to, target);
    if (int rc = write(to, 4)) return done(rc);
  } else if (state == kSpoolValue && !bytes.empty()) {
    if (int rc = write(bytes.data(), int(bytes.size()))) return done(rc);
  }
  if (int rc = setWritePosition(end)) return done(rc);
  return done(0);
}

}  // namespace objsvc
