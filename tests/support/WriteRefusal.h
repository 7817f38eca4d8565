#pragma once
// A place where files cannot be opened for writing, for root as well: a test that
// a reader asks only for read access runs its reader there. (Taking the write bit
// away stops no one when the tests run as root.)
#include <QStringList>
#include <functional>

namespace kvtest {

// Runs 'body' on a thread of its own on which opening an existing file for writing
// is refused everywhere except beneath 'writableFolders' (Linux Landlock; it binds
// only that thread). Returns false when the kernel offers no such restriction;
// 'body' then runs unrestricted, and the caller should check that the file it
// guards really cannot be opened for writing before it trusts the outcome.
// An exception from 'body' is thrown again here.
bool runWithWritesRefused(const std::function<void()> &body, const QStringList &writableFolders = {});

} // namespace kvtest
