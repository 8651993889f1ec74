// Reading a plug-in list: lines, comments, tags, and the block walk.
#include "plugin_host/plugin_list.h"

#include <QTest>

using namespace orvo;

namespace {

// "tag:text" per line, for comparing in one go.
QStringList described(const QList<PluginListLine>& lines) {
    // Builds one "tag:text" string per parsed line, so a whole parse compares against a single
    // QStringList literal and a failure prints every line at once.
    QStringList out;
    for (const PluginListLine& line : lines)
        out << QString::number(line.Tag) + ":" + line.Text;
    return out;
}

// Collects each block's Name value in block order; per tagValue, a block with no Name gives a null
// string, which QCOMPARE treats as equal to "" in the blocks rows.
QStringList names(const QList<PluginListBlock>& blocks) {
    QStringList out;
    for (const PluginListBlock& block : blocks)
        out << GetTagValue(block, plugintag::Name);
    return out;
}

} // namespace

// QTest pairs each _data slot with the slot of the same name and runs that slot once per row it
// adds.
class TestPluginList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lines_data();
    void lines();
    void corruptWhenTheRootIsNotFirstAndLast_data();
    void corruptWhenTheRootIsNotFirstAndLast();
    void blocks_data();
    void blocks();
    void tagValue();
};

void TestPluginList::lines_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("lines");

    // In these rows the root MeterPlugins reads as tag 0, Plugin as 1, Name as 2, File as 3, Tab
    // as 4 and Width as 8; empty input still yields one empty root line, not an empty list.
    QTest::newRow("nothing: one empty root line") << QByteArray() << QStringList{"0:"};
    // Lines with no recognised tag produce no entry, and when nothing is left the result is the
    // same single empty root line as for empty input.
    QTest::newRow("garbage: one empty root line")
        << QByteArray("\x01\xFF\x7Fgarbage\r\nmore") << QStringList{"0:"};
    // Opening and closing tags get the same number, so anything that walks blocks can only tell
    // them apart by their order.
    QTest::newRow("closing tag reads like the opening tag")
        << QByteArray("<MeterPlugins>\r\n<Plugin>\r\n</Plugin>\r\n</MeterPlugins>")
        << QStringList{"0:", "1:", "1:", "0:"};
    QTest::newRow("value untrimmed")
        << QByteArray("<Name>  CO2 ppm </Name>") << QStringList{"2:  CO2 ppm "};
    // The cut runs from "//" to the end of the line, taking the closing tag with it and leaving
    // the space before the comment.
    QTest::newRow("comment cut, blanks before it kept")
        << QByteArray("<Name>CO2 // the gas</Name>") << QStringList{"2:CO2 "};
    QTest::newRow("comment hides the tag") << QByteArray("// <Name>x</Name>") << QStringList{"0:"};
    QTest::newRow("slashes removed from values")
        << QByteArray("<Tab>a/b</Tab>") << QStringList{"4:ab"};
    // Only the first tag found in index order is stripped; here Name wins, so the "<AddressName>"
    // text stays in the value.
    QTest::newRow("first tag in index order wins, others stay in the text")
        << QByteArray("<AddressName>x<Name>") << QStringList{"2:<AddressName>x"};
    // All three "<File>" markers go, joining "A" and "B" into "AB".
    QTest::newRow("every occurrence of the tag removed")
        << QByteArray("<File>A<File>B<File>") << QStringList{"3:AB"};
    QTest::newRow("tags are case-sensitive") << QByteArray("<name>x</name>") << QStringList{"0:"};
    // The declaration and the whitespace-only lines give no entry, leaving only the Width line.
    QTest::newRow("declaration and blank lines ignored")
        << QByteArray("<?xml version=\"1.0\"?>\n\n   \n<Width>10</Width>") << QStringList{"8:10"};
    // CR LF counts as a single break, so no empty line appears between c and d.
    QTest::newRow("CR, LF and CR LF end lines")
        << QByteArray("<Name>a</Name>\r<Name>b</Name>\n<Name>c</Name>\r\n<Name>d</Name>")
        << QStringList{"2:a", "2:b", "2:c", "2:d"};
    // The final "\n" is not taken as a line end; it stays in the text, giving "b\n".
    QTest::newRow("the last byte always joins the last line")
        << QByteArray("<Name>a</Name>\n<Name>b</Name>\n") << QStringList{"2:a", "2:b\n"};
    // The literal is split so that "C" is not read as another hex digit of the \xB0 escape.
    QTest::newRow("bytes are Latin-1 characters") << QByteArray("<Name>\xB0"
                                                                "C</Name>")
                                                  << QStringList{"2:\u00B0C"};
}

void TestPluginList::lines() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, lines);
    QCOMPARE(described(pluginListLines(text)), lines);
}

void TestPluginList::corruptWhenTheRootIsNotFirstAndLast_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("corrupt");
    // The root test is run on the parsed lines, so whatever pluginListLines produces for the input
    // decides it.
    QTest::newRow("complete") << QByteArray("<MeterPlugins>\n<Plugin>\n</Plugin>\n</MeterPlugins>")
                              << false;
    // Empty text parses to one root line, which is both first and last, so it is not corrupt.
    QTest::newRow("empty list passes") << QByteArray() << false;
    // With no closing root the last line carries the Plugin tag.
    QTest::newRow("no closing root")
        << QByteArray("<MeterPlugins>\n<Plugin>\n<Name>a</Name>\n</Plugin>\n") << true;
    // The cut-off "<Name>a</Na" line is last and carries the Name tag, not the root's.
    QTest::newRow("truncated in an entry")
        << QByteArray("<MeterPlugins>\n<Plugin>\n<Name>a</Na") << true;
    QTest::newRow("no opening root") << QByteArray("<Plugin>\n</Plugin>\n</MeterPlugins>") << true;
}

void TestPluginList::corruptWhenTheRootIsNotFirstAndLast() {
    QFETCH(QByteArray, text);
    QFETCH(bool, corrupt);
    QCOMPARE(isPluginListCorrupt(pluginListLines(text)), corrupt);
}

void TestPluginList::blocks_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("two entries") << QByteArray("<MeterPlugins>\n"
                                               "<Plugin>\n<Name>a</Name>\n</Plugin>\n"
                                               "<Plugin>\n<Name>b</Name>\n</Plugin>\n"
                                               "</MeterPlugins>")
                                 << QStringList{"a", "b"};
    // Lines outside a Plugin pair, before, between or after entries, are dropped.
    QTest::newRow("lines between entries are not used")
        << QByteArray("<MeterPlugins>\n<Name>lost</Name>\n"
                      "<Plugin>\n<Name>a</Name>\n</Plugin>\n<Name>lost too</Name>\n"
                      "</MeterPlugins>")
        << QStringList{"a"};
    // The next opening line closes an entry without </Plugin>; from then on
    // opening and closing lines swap roles and the elements fall outside.
    QTest::newRow("entry without </Plugin>") << QByteArray("<MeterPlugins>\n"
                                                           "<Plugin>\n<Name>a</Name>\n"
                                                           "<Plugin>\n<Name>b</Name>\n</Plugin>\n"
                                                           "<Plugin>\n<Name>c</Name>\n</Plugin>\n"
                                                           "</MeterPlugins>")
                                             << QStringList{"a", ""};
    // An entry needs a second Plugin-tag line before the end; without one the whole entry is
    // discarded.
    QTest::newRow("an entry that never closes is not handed over")
        << QByteArray("<MeterPlugins>\n<Plugin>\n<Name>a</Name>\n</MeterPlugins>") << QStringList{};
}

void TestPluginList::blocks() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, names);
    const QList<PluginListBlock> blocks = pluginListBlocks(pluginListLines(text));
    QCOMPARE(::names(blocks), names);
    for (const PluginListBlock& block : blocks)
        QCOMPARE(block.front().Tag, plugintag::Plugin);
}

void TestPluginList::tagValue() {
    const PluginListBlock block = pluginListLines("<Plugin>\n<Name>first</Name>\n"
                                                  "<Name>second</Name>\n<Tab></Tab>");
    // GetTagValue returns the first matching line, so the second Name is never seen.
    QCOMPARE(GetTagValue(block, plugintag::Name), "first");
    QCOMPARE(GetTagValue(block, plugintag::Tab), "");
    // A missing tag gives a null string, while an empty element gives an empty but non-null one,
    // so callers can tell the two apart.
    QVERIFY(GetTagValue(block, plugintag::File).isNull());
}

QTEST_GUILESS_MAIN(TestPluginList)
#include "test_plugin_list.moc"
