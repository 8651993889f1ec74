// The frame codec that the serial transport and zentor-emu share.
#include "pontis/protocol/link_frame.h"
#include "pontis/protocol/link_frame_decoder.h"
#include "pontis/protocol/link_request.h"

#include <QTest>

using namespace orvo;

Q_DECLARE_METATYPE(orvo::LinkFrame)

namespace {

// Builds a frame field by field for the rows and checks below.
LinkFrame frame(std::uint8_t address, std::uint8_t sequence, std::uint8_t code,
                const QByteArray& payload) {
    LinkFrame f;
    f.address = address;
    f.sequence = sequence;
    f.code = code;
    f.payload = payload;
    return f;
}

// (start + i) % 255 + 1 stays within 1..255, so the payload has no zero byte. With start 1 it runs
// 2, 3, …, 255, then wraps to 1.
QByteArray counting(int size, int start = 1) {
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char((start + i) % 255 + 1)); // never zero
    return bytes;
}

// The decoder's events as "ok", "checksum" or "malformed", comma separated.
QString eventsOf(const std::vector<LinkFrameDecoder::Event>& events) {
    QStringList names;
    // Any error other than Checksum is reported as malformed, so rows don't depend on finer error
    // kinds.
    for (const auto& e : events)
        names << (e.ok()                                  ? QStringLiteral("ok")
                  : e.error == LinkFrame::Error::Checksum ? QStringLiteral("checksum")
                                                          : QStringLiteral("malformed"));
    return names.join(QLatin1Char(','));
}

// Compares just the four fields that frame() sets.
bool sameFrame(const LinkFrame& a, const LinkFrame& b) {
    return a.address == b.address && a.sequence == b.sequence && a.code == b.code &&
           a.payload == b.payload;
}

// A reply whose payload has zero bytes in it; the resync and bit-flip tests expect every ok frame
// to equal it.
const LinkFrame PageReply =
    frame(127, 9, 0x80, QByteArray::fromHex("00112233000000ff44556677000a0b00"));

} // namespace

class TestLinkFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void payloadTooLongEncodesToNothing();
    void checksumIsTheDocumentedOne();
    void documentedExamples_data();
    void documentedExamples();
    void decoderResynchronises_data();
    void decoderResynchronises();
    void noSingleBitErrorPassesAsAFrame();
    void requestsRoundTrip_data();
    void requestsRoundTrip();
    void malformedRequestsAreRefused_data();
    void malformedRequestsAreRefused();
};

void TestLinkFrame::roundTrip_data() {
    QTest::addColumn<LinkFrame>("sent");
    QTest::newRow("empty payload") << frame(127, 1, 0x80, {});
    QTest::newRow("zero header") << frame(0, 0, 0, QByteArray(3, '\0'));
    QTest::newRow("page with zeros") << PageReply;
    // COBS changes its rhythm at 254 bytes without a zero.
    for (int n : {250, 251, 252, 253, 254, 255, 256, LinkFrame::MaxPayload})
        QTest::addRow("%d bytes without zero", n) << frame(127, 200, 0x03, counting(n));
    QByteArray zeros(LinkFrame::MaxPayload, '\0');
    // Here every byte is zero and must be replaced, the opposite extreme to the zero-free rows.
    QTest::newRow("longest, all zero") << frame(255, 255, 0xFF, zeros);
}

void TestLinkFrame::roundTrip() {
    QFETCH(LinkFrame, sent);
    const QByteArray wire = sent.encode();
    // The wire may exceed MaxEncoded only by its two delimiting zeros, and no zero may appear
    // between them, since a zero marks a frame boundary.
    QVERIFY(wire.size() <= LinkFrame::MaxEncoded + 2);
    QCOMPARE(wire.front(), '\0');
    QCOMPARE(wire.back(), '\0');
    QVERIFY(!wire.mid(1, wire.size() - 2).contains('\0'));

    // Whole, and one byte at a time.
    LinkFrameDecoder whole, bytewise;
    // One feed call returns every event it completes; the whole wire at once must give exactly one
    // ok.
    const auto events = whole.feed(wire);
    QCOMPARE(eventsOf(events), QStringLiteral("ok"));
    QVERIFY(sameFrame(events.front().frame, sent));
    std::vector<LinkFrameDecoder::Event> collected;
    // Byte by byte, the decoder must keep its partial state between calls, and after the closing
    // zero it must no longer be inside a frame.
    for (const char c : wire)
        for (auto& e : bytewise.feed(QByteArrayView(&c, 1)))
            collected.push_back(std::move(e));
    QCOMPARE(eventsOf(collected), QStringLiteral("ok"));
    QVERIFY(sameFrame(collected.front().frame, sent));
    QVERIFY(!bytewise.midFrame());
}

void TestLinkFrame::payloadTooLongEncodesToNothing() {
    // One byte over MaxPayload gives an empty result rather than a cut-down frame.
    QVERIFY(frame(1, 1, 1, QByteArray(LinkFrame::MaxPayload + 1, 'x')).encode().isEmpty());
}

void TestLinkFrame::checksumIsTheDocumentedOne() {
    // CRC-16/CCITT-FALSE check value, as docs/link-protocol.md states.
    QCOMPARE(LinkFrame::checksum("123456789", 9), std::uint16_t(0x29B1));
}

void TestLinkFrame::documentedExamples_data() {
    QTest::addColumn<LinkFrame>("sent");
    QTest::addColumn<QByteArray>("wire");
    // The examples in docs/link-protocol.md, byte for byte.
    QTest::newRow("power mode 1") << LinkRequest::makePowerMode(1).toFrame(127, 1)
                                  << QByteArray::fromHex("00047f01010401 38d6 00");
    QTest::newRow("its reply") << frame(127, 1, 0x80, {})
                               << QByteArray::fromHex("00067f01809a1c00");
    QTest::newRow("page read") << LinkRequest::makeRead(0x0010, 0, true, false).toFrame(127, 2)
                               << QByteArray::fromHex("00047f020202100401 63c7 00");
    QTest::newRow("its reply") << frame(127, 2, 0x80,
                                        QByteArray::fromHex("101112131415161718191a1b1c1d1e1f"))
                               << QByteArray::fromHex(
                                      "00167f0280101112131415161718191a1b1c1d1e1f9cf400");
}

void TestLinkFrame::documentedExamples() {
    QFETCH(LinkFrame, sent);
    QFETCH(QByteArray, wire);
    // Compared as spaced hex, so a failure shows which byte differs.
    QCOMPARE(sent.encode().toHex(' '), wire.toHex(' '));
}

void TestLinkFrame::decoderResynchronises_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("events");
    QTest::addColumn<bool>("midFrame");
    const QByteArray good = PageReply.encode();
    // The good frame without either delimiter, used to show that a frame can be decoded without
    // its leading zero.
    const QByteArray inner = good.mid(1, good.size() - 2);
    QByteArray badChecksum = good;
    // Flips bit 0x40 of the last byte before the closing zero, so framing stays intact and only
    // the check fails.
    badChecksum[badChecksum.size() - 2] = char(badChecksum[badChecksum.size() - 2] ^ 0x40);

    // The noise ends at the good frame's leading zero and is reported as one malformed run; that
    // same zero then opens the good frame.
    QTest::newRow("noise without zero before a frame")
        << QByteArray("\xA5\x13\x37\xFF", 4) + good << "malformed,ok" << false;
    // Splitting at zeros gives "01", "7F", an empty run, and "09"; the empty run between two zeros
    // gives no event, so three malformed and then ok.
    QTest::newRow("noise with zeros before a frame")
        << QByteArray("\x01\x00\x7F\x00\x00\x09", 6) + good << "malformed,malformed,malformed,ok"
        << false;
    QTest::newRow("bad checksum between good frames")
        << good + badChecksum + good << "ok,checksum,ok" << false;
    QTest::newRow("frame cut short, then a whole one")
        << good.left(good.size() / 2) + good << "malformed,ok" << false;
    // A zero-free run three frames long is reported once, not three times; the decoder then waits
    // for the next zero.
    QTest::newRow("run longer than any frame, then a frame")
        << QByteArray(LinkFrame::MaxEncoded * 3, '\x55') + good << "malformed,ok" << false;
    QTest::newRow("frame without its leading zero") << inner + QByteArray(1, '\0') << "ok" << false;
    // Without its closing zero nothing is reported yet, and midFrame stays true.
    QTest::newRow("unfinished frame") << good.left(good.size() - 1) << "" << true;
    // Empty runs between zeros are skipped without any event, matching the empty run in the noise
    // row.
    QTest::newRow("zeros only") << QByteArray(8, '\0') << "" << false;
}

void TestLinkFrame::decoderResynchronises() {
    QFETCH(QByteArray, stream);
    QFETCH(QString, events);
    QFETCH(bool, midFrame);
    LinkFrameDecoder decoder;
    const auto got = decoder.feed(stream);
    QCOMPARE(eventsOf(got), events);
    for (const auto& e : got)
        if (e.ok())
            QVERIFY(sameFrame(e.frame, PageReply));
    QCOMPARE(decoder.midFrame(), midFrame);
}

void TestLinkFrame::noSingleBitErrorPassesAsAFrame() {
    const QByteArray good = PageReply.encode();
    // The two delimiters are skipped, because flipping a bit there changes framing rather than
    // content. A flip inside may still create a zero and split the frame, but no event may be ok.
    for (qsizetype i = 1; i < good.size() - 1; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray wire = good;
            wire[i] = char(wire[i] ^ (1 << bit));
            LinkFrameDecoder decoder;
            for (const auto& e : decoder.feed(wire))
                QVERIFY2(!e.ok(), qPrintable(QStringLiteral("byte %1 bit %2").arg(i).arg(bit)));
        }
    }
}

void TestLinkFrame::requestsRoundTrip_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("payload");
    // -2 as a big-endian 16-bit two's complement value is fffe.
    QTest::newRow("power mode -2") << 0 << QByteArray::fromHex("fffe");
    // The address comes first, high byte first, then the count, then a flags byte. With both
    // booleans true, as in kind 1, the flags byte is 03.
    QTest::newRow("page read, RAM, repeat") << 1 << QByteArray::fromHex("00100003");
    QTest::newRow("read 4 EEPROM bytes") << 2
                                         << QByteArray::fromHex("ff00"
                                                                "04"
                                                                "00");
    // A write carries the address, a flags byte of 00, then the data bytes 12 34.
    QTest::newRow("write 2 EEPROM bytes") << 3
                                          << QByteArray::fromHex("0100"
                                                                 "00"
                                                                 "1234");
}

void TestLinkFrame::requestsRoundTrip() {
    QFETCH(int, kind);
    QFETCH(QByteArray, payload);
    const LinkRequest request =
        kind == 0   ? LinkRequest::makePowerMode(-2)
        : kind == 1 ? LinkRequest::makeRead(0x0010, 0, true, true)
        : kind == 2 ? LinkRequest::makeRead(0xFF00, 4, false, false)
                    : LinkRequest::makeWrite(0x0100, QByteArray::fromHex("1234"), false);
    // The payload is the documented layout, byte for byte.
    QCOMPARE(request.payload(), payload);
    LinkFrameDecoder decoder;
    // Address 127 and sequence 42 are given only to toFrame; the request payload carries neither,
    // so they are checked on the decoded frame.
    const auto events = decoder.feed(request.toFrame(127, 42).encode());
    QCOMPARE(eventsOf(events), QStringLiteral("ok"));
    QCOMPARE(events.front().frame.address, std::uint8_t(127));
    QCOMPARE(events.front().frame.sequence, std::uint8_t(42));
    const std::optional<LinkRequest> back = LinkRequest::fromFrame(events.front().frame);
    QVERIFY(back);
    QCOMPARE(back->payload(), payload);
    QCOMPARE(int(back->code), int(request.code));
}

void TestLinkFrame::malformedRequestsAreRefused_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("payload");
    // Power mode needs exactly two bytes and a read exactly four. A write needs its flags byte and
    // may not carry the repeat flag. Unknown codes and reply codes are not requests.
    QTest::newRow("power mode, 3 bytes") << 0x01 << QByteArray::fromHex("000100");
    QTest::newRow("read, 3 bytes") << 0x02 << QByteArray::fromHex("001000");
    QTest::newRow("read, 5 bytes") << 0x02 << QByteArray::fromHex("0010000100");
    QTest::newRow("read, unknown flag") << 0x02 << QByteArray::fromHex("00100004");
    QTest::newRow("write, no flags byte") << 0x03 << QByteArray::fromHex("0010");
    QTest::newRow("write, repeat flag") << 0x03 << QByteArray::fromHex("00100212");
    QTest::newRow("unknown request") << 0x04 << QByteArray();
    QTest::newRow("a reply") << 0x80 << QByteArray::fromHex("0000");
}

void TestLinkFrame::malformedRequestsAreRefused() {
    QFETCH(int, code);
    QFETCH(QByteArray, payload);
    // Refusal is an empty optional, not an exception.
    QVERIFY(!LinkRequest::fromFrame(frame(127, 1, std::uint8_t(code), payload)));
}

QTEST_GUILESS_MAIN(TestLinkFrame)
#include "test_link_frame.moc"
