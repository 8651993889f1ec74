#include "platform/error.h"
#include "platform/late_binding.h"

#include <QTest>

using namespace orvo;
using namespace orvo::platform;

namespace {

struct Sample {
    Q_GADGET
    Q_PROPERTY(QByteArray data MEMBER data)
    Q_PROPERTY(short isErrorFlagged READ flagged)
public:
    QByteArray data;
    bool failed = false;
    short flagged() const { return toFlag(failed); }
};

class Callee : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString TabName READ tabName WRITE setTabName)
public:
    QString tabName() const { return m_tab; }
    void setTabName(const QString& t) { m_tab = t; }

    Q_INVOKABLE int Add(int a, int b) { return a + b; }
    Q_INVOKABLE void Bump(QVariant& value) { value = value.toInt() + 1; }
    Q_INVOKABLE void Pages(const QList<qint32>& pages) { lastPages = pages; }
    Q_INVOKABLE void Fail() { throw Error(5, QStringLiteral("callee"), QStringLiteral("boom")); }
    Q_INVOKABLE QObject* Self() { return this; }
    Q_INVOKABLE QVariant Value(int which) { return which ? QVariant(7) : QVariant(false); }

    QList<qint32> lastPages;

private:
    QString m_tab;
};

} // namespace

class TestLateBinding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callsWithoutRegardToCase();
    void byReferenceArgumentIsWrittenBack();
    void listArgumentArrives();
    void propertiesGetAndPut();
    void gadgetPropertiesRead();
    void missingMemberRaises438();
    void memberErrorPassesThrough();
    void noObjectRaises();
    void flagsCompareWithMinusOne_data();
    void flagsCompareWithMinusOne();
};

void TestLateBinding::callsWithoutRegardToCase() {
    Callee c;
    QCOMPARE(invoke(&c, QStringLiteral("aDD"), {2, 40}).toInt(), 42);
    QCOMPARE(toObject(invoke(&c, QStringLiteral("self"))), &c);
    // A QVariant result arrives as itself, not wrapped in another QVariant.
    const QVariant seven = invoke(&c, QStringLiteral("value"), {1});
    QCOMPARE(seven.metaType().id(), QMetaType::Int);
    QCOMPARE(seven.toInt(), 7);
    QCOMPARE(invoke(&c, QStringLiteral("value"), {0}).metaType().id(), QMetaType::Bool);
}

void TestLateBinding::byReferenceArgumentIsWrittenBack() {
    Callee c;
    QVariantList args{QVariant(41)};
    invoke(&c, QStringLiteral("bump"), args);
    QCOMPARE(args.front().toInt(), 42);
}

void TestLateBinding::listArgumentArrives() {
    Callee c;
    invoke(&c, QStringLiteral("Pages"), {QVariant::fromValue(QList<qint32>{3, 3, 7})});
    QCOMPARE(c.lastPages, (QList<qint32>{3, 3, 7}));
}

void TestLateBinding::propertiesGetAndPut() {
    Callee c;
    platform::setProperty(&c, QStringLiteral("tabname"), QStringLiteral("Status"));
    QCOMPARE(getProperty(fromObject(&c), QStringLiteral("TABNAME")).toString(), "Status");
    // A one-argument call by a property's name is a property put.
    invoke(&c, QStringLiteral("TabName"), {QStringLiteral("Settings")});
    QCOMPARE(c.tabName(), "Settings");
}

void TestLateBinding::gadgetPropertiesRead() {
    Sample s;
    s.data = QByteArray::fromHex("0190");
    s.failed = true;
    const QVariant v = QVariant::fromValue(s);
    QCOMPARE(getProperty(v, QStringLiteral("Data")).toByteArray(), s.data);
    QCOMPARE(getProperty(v, QStringLiteral("iserrorflagged")).toInt(), -1);
}

void TestLateBinding::missingMemberRaises438() {
    Callee c;
    try {
        invoke(&c, QStringLiteral("NoSuchThing"), {1});
        QFAIL("no error raised");
    } catch (const Error& e) {
        QCOMPARE(e.number(), errnum::NoSuchMember);
    }
    // Right name, wrong number of arguments is missing too.
    QVERIFY_THROWS_EXCEPTION(Error, invoke(&c, QStringLiteral("Add"), {1}));
}

void TestLateBinding::memberErrorPassesThrough() {
    Callee c;
    try {
        invoke(&c, QStringLiteral("Fail"));
        QFAIL("no error raised");
    } catch (const Error& e) {
        QCOMPARE(e.description(), "boom");
    }
}

void TestLateBinding::noObjectRaises() {
    QVERIFY_THROWS_EXCEPTION(Error, invoke(QVariant(), QStringLiteral("Add"), {1, 2}));
    QVERIFY_THROWS_EXCEPTION(Error, invoke(fromObject(nullptr), QStringLiteral("Add"), {1, 2}));
}

void TestLateBinding::flagsCompareWithMinusOne_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("isTrue");
    QTest::newRow("-1 short") << QVariant::fromValue<short>(-1) << true;
    QTest::newRow("-1 int") << QVariant(-1) << true;
    QTest::newRow("1") << QVariant(1) << false;
    QTest::newRow("0") << QVariant(0) << false;
    QTest::newRow("bool true") << QVariant(true) << true;
    QTest::newRow("text") << QVariant(QStringLiteral("x")) << false;
    QTest::newRow("none") << QVariant() << false;
}

void TestLateBinding::flagsCompareWithMinusOne() {
    QFETCH(QVariant, value);
    QFETCH(bool, isTrue);
    QCOMPARE(isFlagTrue(value), isTrue);
}

QTEST_GUILESS_MAIN(TestLateBinding)
#include "test_late_binding.moc"
