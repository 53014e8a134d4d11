/*
 * Tests for the debug log. It is switched by DEBUGLOG in the process-wide boot settings.
 * WriteDebugLine and WriteDebugErrorEntry append CR LF lines, stamped with the clock time, to a
 * file named after the day in a folder chosen for testing. MaskPasswords hides password elements
 * and SID values in the request bodies the error entries quote. The fixture sets the folder, a
 * fixed clock and DEBUGLOG=D before each test. TearDown undoes all three and removes the folder,
 * so no test inherits another's log state.
 */
#include "host/debug_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <thread>

#include "base/clock.h"
#include "host/boot_settings.h"
#include "host/limits.h"
#include "support/file_modes.h"
#include "support/read_file.h"

namespace zoras {
namespace {

using namespace std::literals;

// The stamped lines show only whole seconds, so the 250 milliseconds never appear in a line.
const TDateTime kMarch5 = TDateTime::Encode(2008, 3, 5, 14, 2, 11, 250);

class DebugLogTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zoras_log_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    SetDebugLogFolderForTesting(dir_);
    SetClockForTesting(kMarch5);
    SetDebugLog("D");
  }
  void TearDown() override {
    SetDebugLogFolderForTesting({});
    ResetClockForTesting();
    SetBootSettings(TBootSettings());
    std::filesystem::remove_all(dir_);
  }
  static void SetDebugLog(const std::string& value) {
    SetBootSettings(TBootSettings::Parse("[ZORAS]\nDEBUGLOG=" + value + "\n"));
  }
  // Log reads the whole file named for the given day from this test's folder.
  std::string Log(TDateTime day) const { return ReadFile(dir_ / DebugLogFileName(day)); }
  std::filesystem::path dir_;
};

// Only the exact value D, after trimming, turns the debug log on; lower-case d and DD do not. The
// value 1 turns on only the register import log, and nothing turns on both.
TEST_F(DebugLogTest, SwitchesFollowDebugLogExactly) {
  struct {
    const char* ini;
    bool debug, register_import;
  } cases[] = {
      {"[ZORAS]\nDEBUGLOG=D\n", true, false},
      {"[zoras]\ndebuglog = D \n", true, false},
      {"[ZORAS]\nDEBUGLOG=d\n", false, false},
      {"[ZORAS]\nDEBUGLOG=1\n", false, true},
      {"[ZORAS]\nDEBUGLOG=DD\n", false, false},
      {"[ZORAS]\nDEBUGLOG=\n", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    SetBootSettings(TBootSettings::Parse(c.ini));
    EXPECT_EQ(DebugLogEnabled(), c.debug) << c.ini;
    EXPECT_EQ(RegisterImportLogEnabled(), c.register_import) << c.ini;
  }
}

TEST_F(DebugLogTest, WritesExactLines) {
  // The file name is built from the day as YYYYMMDD: 2008-03-05 gives zoras_log_20080305.log.
  EXPECT_EQ(DebugLogFileName(kMarch5), "zoras_log_20080305.log");
  WriteDebugLine("USER1", "TZORPoslovalnica.GetOrders: START");
  // An empty user still writes "USR=" with nothing before the colon.
  WriteDebugLine("", "TZORPoslovalnica.Login: START");
  EXPECT_EQ(Log(kMarch5),
            "05.03.2008 14:02:11 USR=USER1: TZORPoslovalnica.GetOrders: START\r\n"
            "05.03.2008 14:02:11 USR=: TZORPoslovalnica.Login: START\r\n");
}

// Regression: a caller's CR or LF (in a user name, an operation's text or an error that
// quotes the request) started a log line of the caller's own.
TEST_F(DebugLogTest, CallerTextNeverStartsALine) {
  // Each CR, LF or control byte in the user or the text becomes one blank. "\r\n" therefore leaves
  // two blanks and \x01 one, and everything stays on a single stamped line.
  WriteDebugLine("ana\r\n05.03.2008 14:02:11 USR=centrala", "X: START\rY\x01");
  // The error message is flattened the same way, but the body after the RequestInfo line keeps its
  // own CR LF as sent.
  WriteDebugErrorEntry("Bad\nrequest", "<a>\r\n</a>");
  EXPECT_EQ(Log(kMarch5),
            "05.03.2008 14:02:11 USR=ana  05.03.2008 14:02:11 USR=centrala: X: START Y \r\n"
            "05.03.2008 14:02:11 Bad request\r\n"
            "05.03.2008 14:02:11 TWSWBBridge.DoCommandGet RequestInfo:\r\n"
            "<a>\r\n</a>\r\n");
}

// An error entry is two stamped lines, then the masked body and CR LF. The password is replaced by
// a fixed element, whatever attributes it had.
TEST_F(DebugLogTest, WritesErrorEntryWithMaskedBody) {
  WriteDebugErrorEntry("Bad request",
                       "<Login>\n<APassword xsi:type=\"xsd:string\">tajno</APassword>\n</Login>");
  EXPECT_EQ(Log(kMarch5),
            "05.03.2008 14:02:11 Bad request\r\n"
            "05.03.2008 14:02:11 TWSWBBridge.DoCommandGet RequestInfo:\r\n"
            "<Login>\n<APassword xsi:type=\"xsd:string\">*****</APassword>\n</Login>\r\n");
}

// Every failed request appended its whole body, up to the largest body the server takes.
// Only the first kMaxLoggedBodyBytes are written now, masked as before: a password
// element that the cut falls into is masked whole, so that not even its start is written.
TEST_F(DebugLogTest, ErrorEntryWritesOnlyTheStartOfALongBody) {
  // The body is cut after kCut bytes, but a password element that begins before the cut is masked
  // and written whole. The count then covers only what follows it: "tail" gives 4. A UTF-8
  // character split by the cut is left out whole, so the 2-byte character plus "abc" gives 5. A
  // password wholly after the cut is counted, never written.
  constexpr size_t kCut = kMaxLoggedBodyBytes;
  const std::string m = "<APassword xsi:type=\"xsd:string\">*****</APassword>";
  const std::string secret(200'000, 'Q');
  const std::string password = "<APassword>" + secret + "</APassword>";
  const struct {
    const char* name;
    std::string body;
    std::string written;  // the body's line or lines
    size_t left_out;      // 0: no line for it
  } cases[] = {
      {"exactly the bound", std::string(kCut, 'x'), std::string(kCut, 'x'), 0},
      {"one byte more", std::string(kCut + 1, 'x'), std::string(kCut, 'x'), 1},
      {"sixteen megabytes", std::string(16 << 20, 'x'), std::string(kCut, 'x'), (16 << 20) - kCut},
      {"a password across the cut", std::string(kCut - 100, 'x') + password + "tail",
       std::string(kCut - 100, 'x') + m, 4},
      {"a start tag across the cut", std::string(kCut - 4, 'x') + password + std::string(10, 'y'),
       std::string(kCut - 4, 'x') + m, 10},
      {"a password before the cut, another after",
       "<APassword>QQ</APassword>" + std::string(kCut, 'x') + password,
       m + std::string(kCut - 25, 'x'), 25 + password.size()},
      {"a character across the cut", std::string(kCut - 1, 'x') + "\xC4\x8D" + "abc",
       std::string(kCut - 1, 'x'), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes append, so each case starts from a removed file.
    std::filesystem::remove(dir_ / DebugLogFileName(kMarch5));
    WriteDebugErrorEntry("Bad request", c.body);
    std::string expected =
        "05.03.2008 14:02:11 Bad request\r\n"
        "05.03.2008 14:02:11 TWSWBBridge.DoCommandGet RequestInfo:\r\n" +
        c.written + "\r\n";
    if (c.left_out > 0)
      expected += "[" + std::to_string(c.left_out) + " more bytes of the request left out]\r\n";
    const std::string log = Log(kMarch5);
    // Sizes are compared first, and a mismatch prints only the last 200 bytes, so a failure never
    // dumps megabytes. The 'Q' check proves no byte of the secret reached the file.
    EXPECT_EQ(log.size(), expected.size());
    EXPECT_TRUE(log == expected) << log.substr(log.size() - std::min<size_t>(log.size(), 200));
    EXPECT_EQ(log.find('Q'), std::string::npos);
  }
}

// The file is chosen from the clock at each write: 23:59:59 and 00:00:01 on the next day land in
// two files.
TEST_F(DebugLogTest, EachDayHasItsOwnFile) {
  const TDateTime next_day = TDateTime::Encode(2008, 3, 6, 0, 0, 1);
  SetClockForTesting(TDateTime::Encode(2008, 3, 5, 23, 59, 59));
  WriteDebugLine("U", "one");
  SetClockForTesting(next_day);
  WriteDebugLine("U", "two");
  EXPECT_EQ(Log(kMarch5), "05.03.2008 23:59:59 USR=U: one\r\n");
  EXPECT_EQ(Log(next_day), "06.03.2008 00:00:01 USR=U: two\r\n");
}

// The log repeats the requests that fail, session headers included: it was created 0666
// less the umask, readable by every local user.
TEST_F(DebugLogTest, TheFileIsTheOwnersOnlyWhateverTheUmask) {
  {
    // Even with umask 0 while the file is created, and with a later append, the mode stays 0600.
    const TUmaskGuard umask(0);
    WriteDebugLine("U", "first");
  }
  WriteDebugLine("U", "second");
  EXPECT_EQ(ModeOf(dir_ / DebugLogFileName(kMarch5)), "0600");
  EXPECT_EQ(Log(kMarch5),
            "05.03.2008 14:02:11 USR=U: first\r\n05.03.2008 14:02:11 USR=U: second\r\n");
}

// For d, 1 and empty, neither writer creates a file, not even for error entries. So the folder
// stays empty even though 1 turns on the register import log.
TEST_F(DebugLogTest, NoFileWhenOff) {
  for (const char* value : {"d", "1", ""}) {
    SetDebugLog(value);
    WriteDebugLine("U", "message");
    WriteDebugErrorEntry("error", "<APassword>x</APassword>");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

// With the test folder cleared, the log goes to the current working directory. The directory is
// restored before reading, so later tests are unaffected.
TEST_F(DebugLogTest, DefaultsToWorkingDirectory) {
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  SetDebugLogFolderForTesting({});
  WriteDebugLine("U", "here");
  std::filesystem::current_path(saved);
  EXPECT_EQ(Log(kMarch5), "05.03.2008 14:02:11 USR=U: here\r\n");
}

// The folder lies under a regular file, so the open fails. Both writers report the full file path
// and the system error on stderr and throw nothing.
TEST_F(DebugLogTest, UnwritableFileIsReportedNotThrown) {
  std::ofstream(dir_ / "file") << "x";
  const std::filesystem::path bad = dir_ / "file" / "sub";
  SetDebugLogFolderForTesting(bad);
  testing::internal::CaptureStderr();
  WriteDebugLine("U", "lost");
  WriteDebugErrorEntry("error", "body");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find((bad / "zoras_log_20080305.log").string()), std::string::npos) << err;
  EXPECT_NE(err.find("Not a directory"), std::string::npos) << err;
}

// Four threads each write 100 lines of 3000 bytes. Every line read back must equal one thread's
// whole line, and the count of 400 shows none was lost or split.
TEST_F(DebugLogTest, ConcurrentWritersGiveWholeLines) {
  constexpr int kThreads = 4, kLines = 100;
  std::vector<std::thread> threads;
  std::set<std::string> expected;
  for (int t = 0; t < kThreads; ++t) {
    const std::string message(3000, static_cast<char>('a' + t));
    expected.insert("05.03.2008 14:02:11 USR=T" + std::to_string(t) + ": " + message);
    threads.emplace_back([t, message] {
      for (int i = 0; i < kLines; ++i) WriteDebugLine("T" + std::to_string(t), message);
    });
  }
  for (auto& th : threads) th.join();

  const std::string log = Log(kMarch5);
  int count = 0;
  for (size_t pos = 0; pos < log.size(); ++count) {
    const size_t end = log.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    ASSERT_TRUE(expected.count(log.substr(pos, end - pos))) << "mixed line " << count;
    pos = end + 2;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

// The three password names are masked with any namespace prefix, and from the first start tag to
// the first end tag of the same name. Self-closing, unterminated or differently named elements
// stay. A SID value is masked up to '&', a CR or ';', in any letter case, and an empty SID at the
// end stays.
TEST(MaskPasswordsTest, MasksEveryPasswordElement) {
  const std::string m = "<APassword xsi:type=\"xsd:string\">*****</APassword>";
  const std::string mn = "<ANewPassword xsi:type=\"xsd:string\">*****</ANewPassword>";
  const std::string mc = "<AConfirmPassword xsi:type=\"xsd:string\">*****</AConfirmPassword>";
  const struct {
    const char* name;
    std::string body, expected;
  } cases[] = {
      {"no password", "<Login><AUsername>U</AUsername></Login>",
       "<Login><AUsername>U</AUsername></Login>"},
      {"Login password",
       "<AUsername xsi:type=\"xsd:string\">U</AUsername>"
       "<APassword xsi:type=\"xsd:string\">tajno</APassword><x/>",
       "<AUsername xsi:type=\"xsd:string\">U</AUsername>" + m + "<x/>"},
      {"no attributes", "<APassword>tajno</APassword>", m},
      {"empty password", "<APassword></APassword>", m},
      {"namespace prefix", "<ns1:APassword xsi:type=\"xsd:string\">s</ns1:APassword>", m},
      {"end tag with blanks", "<APassword>s</APassword \r\n>", m},
      {"several occurrences", "<APassword>a</APassword>-<APassword>b</APassword>", m + "-" + m},
      {"ChangePassword",
       "<APassword>a</APassword><ANewPassword>b</ANewPassword>"
       "<AConfirmPassword>c</AConfirmPassword>",
       m + mn + mc},
      {"self-closing", "<APassword/><APassword xsi:nil=\"true\" />",
       "<APassword/><APassword xsi:nil=\"true\" />"},
      {"self-closing then a password", "<APassword/><APassword>s</APassword>", "<APassword/>" + m},
      {"unterminated", "<APassword>tajno", "<APassword>tajno"},
      {"unterminated, then another name", "<APassword>a<ANewPassword>b</ANewPassword>",
       "<APassword>a" + mn},
      {"nested start tags", "<APassword>a<APassword>b</APassword>c</APassword>",
       m + "c</APassword>"},
      {"longer name", "<APasswordX>s</APasswordX>", "<APasswordX>s</APasswordX>"},
      {"name with a leading letter", "<XAPassword>s</XAPassword>", "<XAPassword>s</XAPassword>"},
      {"end tag of a longer name", "<APassword>s</APasswordX>", "<APassword>s</APasswordX>"},
      {"end tag alone", "s</APassword>", "s</APassword>"},
      {"no closing bracket", "<APassword s</APassword>", "<APassword s</APassword>"},
      {"line breaks kept", "a\r\n<APassword>\ns\n</APassword>\r\nb", "a\r\n" + m + "\r\nb"},
      {"garbage", std::string("\xff<\0<<APassword a=\xfe>\x01</APassword><<"sv),
       std::string("\xff<\0<"sv) + m + "<<"},
      {"empty body", "", ""},
      // Regression: the session header's SID was logged in full.
      {"session identifier",
       "<Cookie>SID=0123456789ABCDEF0123456789abcdef&#13;&#10;USR=ana</Cookie>",
       "<Cookie>SID=*****&#13;&#10;USR=ana</Cookie>"},
      {"session identifier, raw line break and letter case",
       "sid={0A-1B}\r\nUSR=ana SID=", "sid=*****\r\nUSR=ana SID="},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskPasswords(c.body), c.expected) << c.name;
}

// A quadratic search would take minutes on these bodies; a linear pass takes moments.
TEST(MaskPasswordsTest, StaysLinearOnHostileBodies) {
  std::string open;
  for (int i = 0; i < 200'000; ++i) open += "<APassword>";
  EXPECT_EQ(MaskPasswords(open + "</ANewPassword>"), open + "</ANewPassword>");
  EXPECT_EQ(MaskPasswords(open + "</APassword>"),
            "<APassword xsi:type=\"xsd:string\">*****</APassword>");

  std::string unclosed;
  for (int i = 0; i < 200'000; ++i) unclosed += "<x:APassword ";
  EXPECT_EQ(MaskPasswords(unclosed + "></APassword>"),
            unclosed.substr(0, unclosed.size() - 13) +
                "<APassword xsi:type=\"xsd:string\">*****</APassword>");

  std::string sids;
  for (int i = 0; i < 200'000; ++i) sids += "SID=A;";
  std::string masked;
  for (int i = 0; i < 200'000; ++i) masked += "SID=*****;";
  EXPECT_TRUE(MaskPasswords(sids) == masked);
}

}  // namespace
}  // namespace zoras
