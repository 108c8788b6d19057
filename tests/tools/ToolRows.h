// A table of probe invocations and what each must give: the exit code, and
// the whole standard output when it succeeds.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <vector>

#include "support/TestSupport.h"

namespace vlm::test {

struct ToolRow {
    QStringList args;
    int exitCode;
    QString output;
};

inline void expectToolRows(const QString& command, const std::vector<ToolRow>& rows) {
    for (const ToolRow& row : rows) {
        SCOPED_TRACE((QStringList{command} + row.args).join(' ').toStdString());
        const auto r = runTool(QStringList{command} + row.args);
        EXPECT_EQ(r.exitCode, row.exitCode) << r.err.toStdString();
        if (row.exitCode == 0) {
            EXPECT_EQ(QString::fromUtf8(r.out).toStdString(), row.output.toStdString());
        }
    }
}

}  // namespace vlm::test
