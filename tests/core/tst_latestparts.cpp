// Where each movement is the latest: the sweep over the ranges' ends gives every movement the
// serials a walk over every serial gives it, for random ranges of several kinds, and holds at
// the ends of the serials.
#include "stock/latestparts.h"

#include <QRandomGenerator>
#include <QtTest>

#include <limits>
#include <map>

namespace {

// Serial by serial: the latest movement covering it gets it.
std::vector<qint64> bySerial(const std::vector<CoveringRange> &movements)
{
    std::vector<qint64> sizes(movements.size(), 0);
    std::map<std::pair<int, qint64>, size_t> latest;
    for (size_t i = 0; i < movements.size(); ++i) {
        const CoveringRange &m = movements[i];
        for (qint64 s = m.first; s <= m.last; ++s) {
            auto it = latest.find({m.kind, s});
            if (it == latest.end() || movements[it->second].artid < m.artid)
                latest[{m.kind, s}] = i;
        }
    }
    for (const auto &[serial, i] : latest)
        ++sizes[i];
    return sizes;
}

} // namespace

class TestLatestParts : public QObject
{
    Q_OBJECT

private slots:
    void randomRanges_data();
    void randomRanges();
    void endsOfTheSerials();
};

void TestLatestParts::randomRanges_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("movements");
    QTest::addColumn<int>("width"); // serials the ranges fall in, per kind
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed)))
            << seed << int(20 + seed * 37) << int(seed % 2 ? 60 : 400);
}

void TestLatestParts::randomRanges()
{
    QFETCH(quint32, seed);
    QFETCH(int, movements);
    QFETCH(int, width);
    QRandomGenerator random(seed);
    std::vector<CoveringRange> ranges;
    for (int i = 0; i < movements; ++i) {
        CoveringRange r;
        r.kind = int(random.bounded(3));
        r.first = random.bounded(width);
        r.last = r.first + random.bounded(30) - 2; // now and then backwards: covers nothing
        r.artid = qint32(random.bounded(movements * 2)) + 1; // ids taken twice now and then
        ranges.push_back(r);
    }
    QCOMPARE(latestPartSizes(ranges), bySerial(ranges));
}

void TestLatestParts::endsOfTheSerials()
{
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    const std::vector<CoveringRange> ranges{
        {0, top - 9, top, 1}, {0, top - 4, top, 2}, {0, 0, 4, 3}, {1, top - 2, top, 1}};
    QCOMPARE(latestPartSizes(ranges), (std::vector<qint64>{5, 5, 5, 3}));
    // A range wider than any stock still counts its serials.
    QCOMPARE(latestPartSizes({{0, 0, top, 1}}), std::vector<qint64>{top});
}

QTEST_GUILESS_MAIN(TestLatestParts)
#include "tst_latestparts.moc"
