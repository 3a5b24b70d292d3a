#pragma once

#include "core/text_codec.h"

#include <optional>

#include <QString>
#include <QStringList>

namespace vostrand::core {

// A file of secrets kept out of the configuration, one line per account: colon-separated key
// fields, then the secret, with ':' and '\' escaped ("host:port:user:password"). Made with mode
// 0600 and rewritten atomically; a file others may read is not trusted.
class CredentialFile
{
public:
    // The key of one account: its fields escaped, each followed by ':'.
    static QString key(const QStringList& fields);
    static QString escaped(QString field);

    // Puts `key` + escaped `secret` in place of any line of the same key.
    static FileResult keep(const QString& file, const QString& key, const QString& secret);
    // The secret of `key`; null when the file or the line is missing. `error` says why a file
    // that exists was not used (unreadable, or readable by others).
    static std::optional<QString> find(const QString& file, const QString& key,
                                       QString* error = nullptr);
};

} // namespace vostrand::core
