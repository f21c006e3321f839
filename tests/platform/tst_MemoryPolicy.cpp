#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

// The memory policy once started the program a second time with the C library's large-page
// setting; it no longer does. The program keeps its name, its arguments and its environment.
class MemoryPolicyTest : public QObject {
    Q_OBJECT
private slots:
    void environmentAndArgumentsAreKept_data();
    void environmentAndArgumentsAreKept();
};

void MemoryPolicyTest::environmentAndArgumentsAreKept_data()
{
    QTest::addColumn<QString>("tunables");
    QTest::newRow("unset") << QString();
    QTest::newRow("set to another setting") << QStringLiteral("glibc.malloc.check=0");
    QTest::newRow("large pages already asked for") << QStringLiteral("glibc.malloc.hugetlb=1");
    QTest::newRow("set but empty") << QStringLiteral("");
}

void MemoryPolicyTest::environmentAndArgumentsAreKept()
{
    QFETCH(QString, tunables);
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("GLIBC_TUNABLES"));
    if (!tunables.isNull())
        environment.insert(QStringLiteral("GLIBC_TUNABLES"), tunables);
    probe.setProcessEnvironment(environment);
    const QStringList arguments{QStringLiteral("two words"), QString(), QStringLiteral("--x=\"y\"")};
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/memory_policy_probe"), arguments);
    QVERIFY(probe.waitForFinished(10000));
    QCOMPARE(probe.exitCode(), 3);
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n');
    QCOMPARE(lines.value(0), tunables.isNull() ? QStringLiteral("<unset>") : tunables);
    QCOMPARE(lines.value(1), QStringLiteral("memory_policy_p")); // the system keeps 15 characters
    QCOMPARE(lines.mid(2, 3), (QStringList{"[two words]", "[]", "[--x=\"y\"]"}));
}

QTEST_GUILESS_MAIN(MemoryPolicyTest)
#include "tst_MemoryPolicy.moc"
