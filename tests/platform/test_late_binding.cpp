/*
 * Exercises invoke, getProperty, setProperty and the flag helpers, which reach members of QObjects
 * and Q_GADGET values by name at run time through Qt meta objects. Callee supplies methods with
 * by-reference, list, throwing and narrow whole-number parameters; Sample is a gadget whose flag
 * property comes from toFlag; Changeling swaps its meta object between two classes to show that
 * each lookup follows the tables present at that call. Failures come back as Error carrying a
 * number such as NoSuchMember or Overflow.
 */
#include "platform/error.h"
#include "platform/late_binding.h"

#include <QTest>
#include <climits>

using namespace orvo;
using namespace orvo::platform;

namespace {

// Read through a QVariant copy; isErrorFlagged reports failed through toFlag, which the test
// expects to give -1 for true.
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
    // Takes its argument by reference, so the test can see whether invoke copies the changed value
    // back into the caller's list.
    Q_INVOKABLE void Bump(QVariant& value) { value = value.toInt() + 1; }
    Q_INVOKABLE void Pages(const QList<qint32>& pages) { lastPages = pages; }
    // Throws an Error whose description the test expects to reach the caller unchanged.
    Q_INVOKABLE void Fail() { throw Error(5, QStringLiteral("callee"), QStringLiteral("boom")); }
    Q_INVOKABLE QObject* Self() { return this; }
    // Returns a QVariant holding an int or a bool, to show that the result is not wrapped a second
    // time.
    Q_INVOKABLE QVariant Value(int which) { return which ? QVariant(7) : QVariant(false); }
    // Narrow parameters: converting an argument into them must refuse values out of range and
    // round halves to even.
    Q_INVOKABLE QVariant Int16(short n) { return n; }
    Q_INVOKABLE QVariant Byte(quint8 n) { return n; }
    Q_INVOKABLE QVariant Int32(qint32 n) { return n; }

    QList<qint32> lastPages;

private:
    QString m_tab;
};

// Two classes with a member "Hit" in other places and of other types.
class First : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void Hit(int) {}
};

class Second : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void Other() {}
    Q_INVOKABLE void Hit(const QString&) {}
};

// Stands for an object of a class whose meta object took the place of another
// one's, as when a library is unloaded and another loaded: the meta object
// lies at one address, with the tables of the class it plays.
class Changeling : public QObject {
public:
    // Returns whatever meta object was last copied into place, always at one address.
    const QMetaObject* metaObject() const override { return &place; }
    // Without Q_OBJECT, calls land in this hand-written qt_metacall; it records the called
    // method's signature and its first argument, argv[1] since argv[0] holds the return value, and
    // a negative result tells Qt the call was handled.
    int qt_metacall(QMetaObject::Call call, int id, void** argv) override {
        if (call == QMetaObject::InvokeMetaMethod) {
            const QMetaMethod m = place.method(id);
            hit = QString::fromLatin1(m.methodSignature());
            argument = QVariant(m.parameterMetaType(0), argv[1]);
        }
        return -1;
    }

    // The test copies First's or Second's meta object over this before each invoke.
    static QMetaObject place;
    QString hit;
    QVariant argument;
};

QMetaObject Changeling::place;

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
    void aClassInAnotherOnesPlaceIsLookedUpAgain();
    void memberErrorPassesThrough();
    void noObjectRaises();
    void flagsCompareWithMinusOne_data();
    void flagsCompareWithMinusOne();
    void wholeNumbersNeitherWrapNorRoundAway_data();
    void wholeNumbersNeitherWrapNorRoundAway();
};

void TestLateBinding::callsWithoutRegardToCase() {
    Callee c;
    // "aDD" and "self" resolve to Add and Self: member names match without regard to case.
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
    // The list is passed as an lvalue, so the value written by Bump, 41 + 1 = 42, can come back
    // into it.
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
    // Property names ignore case both when setting and when getting.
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
    // flagged() returns toFlag(true), which must read as -1.
    QCOMPARE(getProperty(v, QStringLiteral("iserrorflagged")).toInt(), -1);
}

void TestLateBinding::missingMemberRaises438() {
    Callee c;
    try {
        invoke(&c, QStringLiteral("NoSuchThing"), {1});
        QFAIL("no error raised");
    } catch (const Error& e) {
        // An unknown name raises errnum::NoSuchMember.
        QCOMPARE(e.number(), errnum::NoSuchMember);
    }
    // Right name, wrong number of arguments is missing too.
    QVERIFY_THROWS_EXCEPTION(Error, invoke(&c, QStringLiteral("Add"), {1}));
}

void TestLateBinding::aClassInAnotherOnesPlaceIsLookedUpAgain() {
    Changeling c;
    // The same address carries new tables after each copy: "hit" must resolve to Hit(int) and then
    // to Hit(QString), with the argument converted to each one's parameter type.
    Changeling::place = First::staticMetaObject;
    invoke(&c, QStringLiteral("hit"), {5});
    QCOMPARE(c.hit, "Hit(int)");
    QCOMPARE(c.argument, QVariant(5));
    Changeling::place = Second::staticMetaObject;
    invoke(&c, QStringLiteral("hit"), {QStringLiteral("five")});
    QCOMPARE(c.hit, "Hit(QString)");
    QCOMPARE(c.argument, QVariant(QStringLiteral("five")));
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
    // Both an empty QVariant and a wrapped null pointer count as no object.
    QVERIFY_THROWS_EXCEPTION(Error, invoke(QVariant(), QStringLiteral("Add"), {1, 2}));
    QVERIFY_THROWS_EXCEPTION(Error, invoke(fromObject(nullptr), QStringLiteral("Add"), {1, 2}));
}

// Only -1, as short or int, and bool true count as true; 1, 0, text and an empty QVariant are
// false.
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

// Fractions round half to even: 0.5 gives 0, 1.5 and 2.5 give 2, -2.5 gives -2, 2.6 gives 3, and
// the text "2.5" converts the same way. Values beyond the type raise Overflow instead of wrapping,
// including 32767.5, which rounds to 32768; Int32 accepts -2^31 but refuses 2^31, 1e300 and
// unsigned 2^32.
void TestLateBinding::wholeNumbersNeitherWrapNorRoundAway_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QVariant>("arrives"); // invalid: raises error 6
    const QVariant overflow;
    QTest::newRow("int16 65536") << "Int16" << QVariant(65536) << overflow;
    QTest::newRow("int16 -65535") << "Int16" << QVariant(-65535) << overflow;
    QTest::newRow("int16 32768") << "Int16" << QVariant(32768) << overflow;
    QTest::newRow("int16 32767") << "Int16" << QVariant(32767) << QVariant(32767);
    QTest::newRow("int16 -32768") << "Int16" << QVariant(-32768) << QVariant(-32768);
    QTest::newRow("int16 0.5") << "Int16" << QVariant(0.5) << QVariant(0);
    QTest::newRow("int16 1.5") << "Int16" << QVariant(1.5) << QVariant(2);
    QTest::newRow("int16 2.5") << "Int16" << QVariant(2.5) << QVariant(2);
    QTest::newRow("int16 -2.5") << "Int16" << QVariant(-2.5) << QVariant(-2);
    QTest::newRow("int16 2.6") << "Int16" << QVariant(2.6) << QVariant(3);
    QTest::newRow("int16 text 2.5") << "Int16" << QVariant("2.5") << QVariant(2);
    QTest::newRow("int16 32767.5") << "Int16" << QVariant(32767.5) << overflow;
    QTest::newRow("byte 255") << "Byte" << QVariant(255) << QVariant(255);
    QTest::newRow("byte 256") << "Byte" << QVariant(256) << overflow;
    QTest::newRow("byte -1") << "Byte" << QVariant(-1) << overflow;
    QTest::newRow("byte 0.5") << "Byte" << QVariant(0.5) << QVariant(0);
    QTest::newRow("int32 2^31") << "Int32" << QVariant(qint64(1) << 31) << overflow;
    QTest::newRow("int32 -2^31") << "Int32" << QVariant(-(qint64(1) << 31)) << QVariant(INT_MIN);
    QTest::newRow("int32 1e300") << "Int32" << QVariant(1e300) << overflow;
    QTest::newRow("int32 unsigned 2^32") << "Int32" << QVariant(quint64(1) << 32) << overflow;
}

void TestLateBinding::wholeNumbersNeitherWrapNorRoundAway() {
    QFETCH(QString, member);
    QFETCH(QVariant, argument);
    QFETCH(QVariant, arrives);
    Callee c;
    // An invalid expected value means the row must raise errnum::Overflow.
    if (!arrives.isValid()) {
        try {
            invoke(&c, member, {argument});
            QFAIL("accepted");
        } catch (const Error& e) {
            QCOMPARE(e.number(), errnum::Overflow);
        }
        return;
    }
    // Compared as long long, so results of int, short and quint8 compare by value alone.
    QCOMPARE(invoke(&c, member, {argument}).toLongLong(), arrives.toLongLong());
}

QTEST_GUILESS_MAIN(TestLateBinding)
#include "test_late_binding.moc"
