// Contacts that no card can carry: a value holding a byte Windows-1250
// leaves without a character (the messenger keeps what it was given) is
// refused by the card export, naming the contact and the column, rather than
// written as U+FFFD, which the way back refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "exchange/table_kinds.h"
#include "host/profile_host.h"
#include "support/readable_text.h"
#include "profile/sample_profile.h"
#include "tables/data_table.h"
#include "tools/tool_test_support.h"

namespace wendax {
namespace {

using tool_test::RunResult;
using tool_test::RunTool;

TEST(CardExport, AByteWithoutACharacterIsRefusedByContactAndColumn) {
  tool_test::ScratchDir dir;
  ASSERT_EQ(RunTool({"-q", "sample", dir.File("p")}).status, 0);
  // Gosia Kowalczyk (row id 3) gets in Info the bytes 0x81, 0x83, 0x88,
  // 0x90, 0x98 in turn; Taxi Barbakan (row id 31) none.
  for (const unsigned char byte : {0x81, 0x83, 0x88, 0x90, 0x98}) {
    SCOPED_TRACE(byte);
    {
      ProfileHost host;
      host.SetProfile("p", dir.File("p"));
      ASSERT_EQ(host.LoadTable(TABLE_CONTACTS), 0);
      DataTable& contacts = *host.Table(TABLE_CONTACTS);
      contacts.SetText(contacts.GetRowIndex(3 | ROWID_FLAG), SAMPLE_INFO, (W("Pokój 214 ") + Bytes({byte})).c_str());
      ASSERT_EQ(host.SaveTable(TABLE_CONTACTS), 0);
    }
    const RunResult refused = RunTool({"export", "contacts", "--profile", dir.File("p"), "--format", "vcard",
                                       "-o", dir.File("kontakty.vcf"), "--scramble-key", "wendax-sample-16"});
    EXPECT_EQ(refused.status, 1);
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    EXPECT_NE(refused.err.find("kontakty.vcf: these values hold a byte that Windows-1250 leaves without a character, "
                               "so no UTF-8 file can carry them: row id 3 \"Gosia Kowalczyk\", column Info (the byte " +
                               std::string(hex) + "); correct them in the messenger"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("kontakty.vcf")));
    // The contacts without such a byte go as they are.
    const RunResult taxi = RunTool({"export", "contacts", "--profile", dir.File("p"), "--format", "vcard", "--select",
                                    "31", "-o", dir.File("taxi.vcf"), "--scramble-key", "wendax-sample-16"});
    EXPECT_EQ(taxi.status, 0) << taxi.err;
  }
}

}  // namespace
}  // namespace wendax
