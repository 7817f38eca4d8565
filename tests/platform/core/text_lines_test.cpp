/*
 * Runs a table of texts through kv::splitLines and compares the lines. LF, CR and CRLF each end
 * one line, and an end that closes the text starts no further, empty line after it.
 */
#include "platform/core/TextLines.h"

#include <gtest/gtest.h>

TEST(SplitLines, AllLineEndsAndTheFinalOne)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"\r\n", {""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\r", {"a", ""}},      // LF then a lone CR: two line ends
        {"a\r\r\n", {"a", ""}},
        {" ", {" "}},
        {QString("x") + QChar(0) + "y", {QString("x") + QChar(0) + "y"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kv::splitLines(c.text), c.lines) << c.text.toStdString();
}
