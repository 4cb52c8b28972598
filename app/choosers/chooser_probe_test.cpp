// chooser_probe over the fixture's closed database file: every kind's link,
// a kind without one and a missing row, a folder's rows in address mode, and
// the slots.
#include "app/choosers/chooser_fixture.h"

using TChooserProbe = TChooserFixture;

namespace {

// Runs the probe with Arguments and returns its output unchanged, which is why the expected texts
// end in a line feed. EXPECT_EQ is used since the ASSERT macros cannot stand in a function that
// returns a value.
QString probe(const std::vector<std::string>& Arguments)
{
    std::vector<std::string> command = {ZT_CHOOSER_PROBE};
    command.insert(command.end(), Arguments.begin(), Arguments.end());
    const ProgramResult result = RunProgram(command);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return QString::fromStdString(result.output);
}

} // namespace

TEST_F(TChooserProbe, LinksRowsAndSlotsFromTheFile)
{
    const std::map<int, QString> expected = {
        {302, QString("task://%1/%2").arg(taskFolder).arg(kinds[302].first)},
        {602, QString("contact://%1/%2").arg(friends).arg(ann)},
        {102, QString("journal://12/19/2026@%1").arg(kinds[102].first)},
        {802, QString("calendar://12/21/2026@%1^ann").arg(kinds[802].first)},
        {1750, QString("financetrans://34/%1").arg(kinds[1750].first)},
    };
    // The module lets go of the file before another process opens it.
    module->CloseDatabase();
    for (const auto& [kind, link] : expected)
        EXPECT_EQ(probe({"link", file, std::to_string(kind), std::to_string(kinds[kind].first)}), link + "\n") << kind;
    // An empty link prints as a bare line feed, both for a contact id without a row and for 600, a
    // kind without a template.
    EXPECT_EQ(probe({"link", file, "602", "999999"}), "\n");
    EXPECT_EQ(probe({"link", file, "600", std::to_string(contactsTop)}), "\n");
    // The last column is the check mark: only Joann's address was passed as a recipient, so Ann
    // has 0.
    EXPECT_EQ(probe({"list", file, "601", std::to_string(friends), "--address-mode", "joann@example.org"}),
              QString("602\t%1\tAnn\tann@example.org\t\t0\n602\t%2\tJoann\tjoann@example.org\t\t1\n").arg(ann).arg(joann));
    EXPECT_EQ(probe({"slot", "1360"}), "11\n");
    EXPECT_EQ(probe({"slot", "802"}), "0\n");
}
