// Loading a scrambled definition file of 32,767 lines (one large "MemMap"
// table) against merely reading the same text and splitting it into lines.
// The baseline reads a plain copy: split as stored, the scrambled bytes would
// hardly hold a line break. Run by hand: <build>/bench/bench_definition_load

#include "meter_description/definition_file.h"
#include "meter_description/definition_scrambler.h"
#include "meter_description/definition_table.h"
#include "meter_description/definition_table_row.h"
#include "meter_description/defintion_file_loader.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace orvo;

namespace {

constexpr int Lines = 32767;

// The header, the head row and 32,765 rows, each line ended by CR LF.
QByteArray largeMemMap() {
    QByteArray text = "[DefTable MemMap]\r\nName\tAddress\tSize\tSigned\tRam\r\n";
    for (int i = 0; i < Lines - 2; ++i) {
        text += "Variable" + QByteArray::number(i) + "\t&H" +
                QByteArray::number(i % 0x10000, 16).toUpper().rightJustified(4, '0') + "\t" +
                QByteArray::number(1 + i % 4) + "\t" + QByteArray::number(i % 2) + "\t1\r\n";
    }
    return text;
}

QString writeFile(const QString& name, const QByteArray& bytes) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the benchmark file");
    return path;
}

const QString& scrambledFile() {
    static const QString path =
        writeFile(QStringLiteral("MemMap77.def"), scrambleDefinitionBytes(largeMemMap()));
    return path;
}

const QString& plainFile() {
    static const QString path = writeFile(QStringLiteral("MemMap77.txt"), largeMemMap());
    return path;
}

QStringList bareSplit(const QByteArray& bytes) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        lines.append(QString::fromLatin1(bytes.constData() + start, i - start));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    lines.append(QString::fromLatin1(bytes.constData() + start, bytes.size() - start));
    return lines;
}

void loadInto(clsDefintionFileLoader& loader) {
    loader.setStorage(DefinitionStorage::Scrambled);
    loader.setQuiet(true);
    loader.setFileName(scrambledFile());
    loader.setStdFileName(scrambledFile());
    loader.LoadFile();
}

void BM_ReadAndSplitLines(benchmark::State& state) {
    for (auto _ : state) {
        QFile f(plainFile());
        if (!f.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open");
        QStringList lines = bareSplit(f.readAll());
        benchmark::DoNotOptimize(lines);
    }
}

void BM_LoadScrambledFile(benchmark::State& state) {
    for (auto _ : state) {
        clsDefintionFileLoader loader;
        loadInto(loader);
        if (loader.definitionFile()->table(u"MemMap")->rowCount() != Lines - 2)
            state.SkipWithError("rows missing");
    }
}

// The load followed by a lookup of the last row: the whole table is searched.
void BM_LoadAndFindLastRow(benchmark::State& state) {
    const QString last = QStringLiteral("Variable%1").arg(Lines - 3);
    for (auto _ : state) {
        clsDefintionFileLoader loader;
        loadInto(loader);
        benchmark::DoNotOptimize(loader.definitionFile()->table(u"MemMap")->row(last));
    }
}

// The load followed by building every row object, as a dump does.
void BM_LoadAndBuildEveryRow(benchmark::State& state) {
    for (auto _ : state) {
        clsDefintionFileLoader loader;
        loadInto(loader);
        const auto table = loader.definitionFile()->table(u"MemMap");
        for (qsizetype i = 0; i < table->rowCount(); ++i)
            benchmark::DoNotOptimize(table->rowAt(i));
    }
}

} // namespace

BENCHMARK(BM_ReadAndSplitLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScrambledFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndFindLastRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndBuildEveryRow)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
