// Page-protected blocks: their sizes in whole pages, growth in place and by moving, the
// protection they record and apply, and the refusal of a write once code is sealed.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "coresvc/errstack.h"
#include "kelexec/pageblock.h"
#include "kx_support.h"
#include "win32/sync.h"

namespace kxtest {
namespace pageblock_test {

using namespace kelexec;

const std::uint32_t kPage = std::uint32_t(sysconf(_SC_PAGESIZE));

// The header and the bytes fill whole pages; the usable size is what is left after the header.
TEST(PageBlocks, SizesFillWholePagesAfterTheHeader) {
  const struct {
    std::uint32_t asked, usable;
  } cases[] = {{0, kPage - 12}, {1, kPage - 12}, {kPage - 12, kPage - 12}, {kPage - 11, 2 * kPage - 12},
               {3 * kPage, 4 * kPage - 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    void* b = kelAllocProtected(c.asked, PAGE_READWRITE);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(kelProtectedSize(b), c.usable);
    EXPECT_EQ(kelProtectedType(b), DWORD(PAGE_READWRITE));
    EXPECT_EQ(std::uintptr_t(b) % kPage, 12u) << "the header stands in front, at the start of a page";
    auto* bytes = static_cast<std::uint8_t*>(b);
    bool zero = true;
    for (std::uint32_t i = 0; i < c.usable; ++i) zero = zero && bytes[i] == 0;
    EXPECT_TRUE(zero);
    std::memset(b, 0xA5, c.usable);
    kelFreeProtected(b);
  }
  EXPECT_EQ(kelProtectedSize(nullptr), 0u);
  kelFreeProtected(nullptr);
  EXPECT_EQ(vChgType(nullptr, PAGE_READONLY), 0);
  EXPECT_EQ(kelAllocProtected(0xFFFFFFF8u, PAGE_READWRITE), nullptr) << "header and bytes past 32 bits";
}

// Beyond its reservation a block moves to one of twice the reservation, its contents and its
// protection with it; within the reservation it grows in place. Asking for less keeps it.
TEST(PageBlocks, GrowingMovesPastTheReservationAndStaysWithinIt) {
  void* b = kelAllocProtected(100, PAGE_READWRITE);
  ASSERT_NE(b, nullptr);
  for (std::uint32_t i = 0; i < kPage - 12; ++i) static_cast<std::uint8_t*>(b)[i] = std::uint8_t(i * 3);
  EXPECT_EQ(kelGrowProtected(b, 50), b);
  ASSERT_EQ(vChgType(b, PAGE_EXECUTE_READ), 1);
  void* moved = kelGrowProtected(b, kPage);  // two pages: past the one-page reservation
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, b);
  EXPECT_EQ(kelProtectedSize(moved), 2 * kPage - 12);
  EXPECT_EQ(kelProtectedType(moved), DWORD(PAGE_EXECUTE_READ));
  bool kept = true;
  for (std::uint32_t i = 0; i < kPage - 12; ++i) kept = kept && static_cast<std::uint8_t*>(moved)[i] == std::uint8_t(i * 3);
  EXPECT_TRUE(kept) << "the committed contents move";
  // Reserved two pages now, committed two: three pages move it again, to a reservation of four.
  void* again = kelGrowProtected(moved, 2 * kPage);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, moved);
  EXPECT_EQ(kelProtectedSize(again), 3 * kPage - 12);
  // The fourth page is within the reservation: the address stays, the protection too.
  EXPECT_EQ(kelGrowProtected(again, 4 * kPage - 12), again);
  EXPECT_EQ(kelProtectedSize(again), 4 * kPage - 12);
  EXPECT_EQ(kelProtectedType(again), DWORD(PAGE_EXECUTE_READ));
  EXPECT_EQ(static_cast<std::uint8_t*>(again)[7], std::uint8_t(21));
  EXPECT_EQ(static_cast<std::uint8_t*>(again)[4 * kPage - 13], 0) << "the new page is zero-filled";
  kelFreeProtected(again);
}

// A write to a block made execute-read is refused as the processor refuses it: inside a guarded
// call it ends the call with the access violation (33252 on the error stack), the byte is not
// written and the program goes on. Made read-write again the block takes the write. A code block
// is written while read-write and refuses writes once sealed; so does the header.
__attribute__((no_sanitize("address", "undefined"))) LONG writeByte(void* at) {
  *static_cast<volatile std::uint8_t*>(at) = 0x5A;
  return 1;
}
class ProtectedWrites : public ExecTest {};
TEST_F(ProtectedWrites, AWriteToAProtectedBlockIsRefusedWithTheAccessViolation) {
  APInfo* app = this->app();
  OpenErrorStack(app);
  void* b = kelAllocProtected(64, PAGE_READWRITE);
  ASSERT_NE(b, nullptr);
  auto* at = static_cast<std::uint8_t*>(b) + 10;
  *at = 1;
  ASSERT_EQ(vChgType(b, PAGE_EXECUTE_READ), 1);
  EXPECT_EQ(*at, 1) << "execute-read reads";
  struct Case {
    void* at;
    const char* what;
  } refused[] = {{at, "a byte of the block"}, {static_cast<std::uint8_t*>(b) - 12, "the header"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    ClearErrorStack(app);
    LONG result = 0;
    EXPECT_EQ(DWORD(VR_EXCEPTION_ACCESS_VIOLATION), RunGuarded(app, writeByte, c.at, &result));
    EXPECT_EQ(0, result) << "the call ends at the write";
    EXPECT_EQ(1, HasStackedError(app, 33252, nullptr));
  }
  EXPECT_EQ(*at, 1);
  EXPECT_EQ(kelProtectedSize(b), kPage - 12) << "the header is as it was";
  ASSERT_EQ(vChgType(b, PAGE_READWRITE), 1);
  LONG result = 0;
  EXPECT_EQ(0u, RunGuarded(app, writeByte, at, &result));
  EXPECT_EQ(1, result);
  EXPECT_EQ(*at, 0x5A);
  kelFreeProtected(b);

  kelCodeBlock code;
  const std::uint8_t bytes[] = {1, 2, 3, 4};
  ASSERT_TRUE(code.assign(bytes, sizeof bytes));
  code[2] = 9;
  ASSERT_TRUE(code.seal());
  EXPECT_EQ(code.size(), 4u);
  EXPECT_EQ(code[2], 9);
  EXPECT_EQ(kelProtectedType(code.data()), DWORD(PAGE_EXECUTE_READ));
  ClearErrorStack(app);
  EXPECT_EQ(DWORD(VR_EXCEPTION_ACCESS_VIOLATION), RunGuarded(app, writeByte, code.data() + 1, &result));
  EXPECT_EQ(code[1], 2);
  CloseErrorStackNoShow(app, nullptr);
  ClearErrorStack(app);
}

}  // namespace pageblock_test
}  // namespace kxtest
