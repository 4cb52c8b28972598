// The POP3 and SMTP clients against real peers on loopback (dovecot,
// aiosmtpd) and a scripted POP3 server for what real servers don't do, all
// through mailprobe; and the readers of server replies and the envelope on
// their own.

#include "platform/mailtransfer/mail_transfer.h"

#include <gtest/gtest.h>

#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"

namespace {

using zt::mail::MailError;

// Debian's python3-* packages import only in the system interpreter.
std::string RunCheck(const char* script) {
  TestTempDir dir;
  const ProgramResult result =
      RunProgram({"/usr/bin/python3", std::string(ZT_TEST_DATA_DIR) + "/" + script, dir.path(), MAILPROBE});
  // A bad exit status is reported with the script's output but does not stop the test, so the
  // caller's comparison of that output still runs.
  EXPECT_EQ(result.exitCode, 0) << result.output;
  return result.output;
}

// The whole output must match, so a script that exits with 0 but prints another count still fails.
TEST(MailTransfer, Pop3AgainstDovecot) { EXPECT_EQ(RunCheck("dovecot_check.py"), "checked 4\n"); }

TEST(MailTransfer, SmtpAgainstAiosmtpd) { EXPECT_EQ(RunCheck("smtp_check.py"), "checked 10\n"); }

TEST(MailTransfer, ServersThatMisbehaveEndWithTheRightError) {
  EXPECT_EQ(RunCheck("pop3_script_check.py"), "checked 9\n");
}

TEST(MailTransfer, EnvelopeAndTransmittedBytes) {
  // The comma inside the quoted name must not split the sender, the Bcc header is folded onto a
  // second line, and the body holds a line that only looks like a header.
  const std::string message =
      "From: \"Doe, J\" <j@example.org>\r\nTo: a@example.org, B <b@example.org>\r\nCc: c@example.org\r\n"
      "Bcc: d@example.org,\r\n e@example.org\r\nSubject: x\r\n\r\nBcc: in the body stays\r\n";
  const zt::mail::Envelope envelope = zt::mail::EnvelopeOf(message);
  EXPECT_EQ(envelope.sender, "j@example.org");
  EXPECT_EQ(envelope.recipients,
            (std::vector<std::string>{"a@example.org", "b@example.org", "c@example.org", "d@example.org", "e@example.org"}));
  // Both lines of the folded Bcc go; the look-alike stays because the headers end at the first
  // empty line.
  EXPECT_EQ(zt::mail::WithoutBcc(message),
            "From: \"Doe, J\" <j@example.org>\r\nTo: a@example.org, B <b@example.org>\r\nCc: c@example.org\r\n"
            "Subject: x\r\n\r\nBcc: in the body stays\r\n");
  const std::string noBcc = "To: a@example.org\n\nbody";
  EXPECT_EQ(zt::mail::WithoutBcc(noBcc), noBcc);

  zt::mail::SmtpClient client;
  zt::mail::SmtpAccount account;
  account.host = "192.0.2.1";  // never reached: the message is refused first
  // The first text has a recipient but no From, the second a From but no recipient.
  for (const char* refused : {"To: a@example.org\r\n\r\nx", "From: a@example.org\r\n\r\nx"}) {
    try {
      client.send(account, refused);
      // Reached only when send returns without throwing; a failure of the connection instead would
      // show as a wrong kind below.
      ADD_FAILURE() << refused;
    } catch (const MailError& error) {
      EXPECT_EQ(error.kind(), MailError::Kind::Refused);
    }
  }
}

TEST(MailTransfer, ReplyReaders) {
  EXPECT_EQ(zt::mail::ParseStatReply("+OK 3 1200"), (std::pair<int, std::int64_t>{3, 1200}));
  // In turn: no numbers, a negative count, a refusal with readable numbers, and letters in place
  // of numbers.
  for (const char* bad : {"+OK", "+OK -1 5", "-ERR 3 4", "+OK x y"})
    EXPECT_THROW(zt::mail::ParseStatReply(bad), MailError) << bad;
  EXPECT_EQ(zt::mail::ParseUidlListing({"1 a", "2 uid two", "10 Z9"}),
            (std::vector<std::pair<int, std::string>>{{1, "a"}, {2, "uid"}, {10, "Z9"}}));
  // 99999999999 does not fit a 32-bit int, and "1 " has a number but an empty id.
  for (const char* bad : {"1", "x a", "", "99999999999 a", "1 "})
    EXPECT_THROW(zt::mail::ParseUidlListing({bad}), MailError) << bad;
  // PLAIN wins although the server lists LOGIN first.
  EXPECT_EQ(zt::mail::SignInMechanism({"250-host", "250-AUTH LOGIN PLAIN", "250 SIZE"}), "PLAIN");
  // Lower case and the "auth=" spelling are understood too.
  EXPECT_EQ(zt::mail::SignInMechanism({"250-host", "250-auth=login cram-md5", "250 8BITMIME"}), "LOGIN");
  // Mechanisms are compared as whole words: XPLAIN must not pass for PLAIN.
  EXPECT_EQ(zt::mail::SignInMechanism({"250-host", "250 AUTH CRAM-MD5 XPLAIN"}), "");
  const std::string longReply = "-ERR " + std::string(500, 'x') + "\r\n\x1b[31m";
  const std::string quoted = zt::mail::QuoteReply(longReply);
  // "-ERR " and the 500 letters are 505 printable characters, so the cut leaves exactly 200.
  EXPECT_EQ(quoted.size(), 200u);
  EXPECT_EQ(quoted.find_first_of("\r\n\x1b"), std::string::npos);
}

}  // namespace
