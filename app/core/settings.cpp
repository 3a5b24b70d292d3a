/*
 * Keeps the current value, the default and a "has been set" flag for every setting listed by
 * Settings::definitions(), in three parallel vectors indexed by the numeric value of SettingKey.
 * Values come in through two paths. set() converts whatever a configuration store hands over and
 * clamps integers; setFromText() parses command-line text and refuses integers out of range. Both
 * paths end in store(), which also marks the setting as set. The by-name variants first turn a
 * persisted name into its key without regard to case, and two static helpers hash and check the
 * password as "sha256$salt$digest".
 */
#include "core/settings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QRandomGenerator>
#include <QStringList>
#include <QtEndian>

namespace vostrand::core {

namespace {

// These 32-bit limits are used for a missing minimum or maximum, so an integer setting with no
// bounds is still kept within the int that set() and setFromText() store.
constexpr qint64 kInt32Min = std::numeric_limits<qint32>::min();
constexpr qint64 kInt32Max = std::numeric_limits<qint32>::max();
constexpr double kMsPerDay = 86400000.0;
// The salt length must be a multiple of sizeof(quint32), because hashPassword fills it as whole
// 32-bit words; 32 is the SHA-256 digest length, checked before a stored digest is compared.
constexpr qsizetype kSaltBytes = 16;
constexpr qsizetype kSha256Bytes = 32;
constexpr QLatin1String kHashScheme("sha256");

struct Range
{
    qint64 minimum;
    qint64 maximum;
};

// Example: a definition with minimum 1 and no maximum gives the range 1..2147483647.
Range rangeOf(const SettingDefinition& definition)
{
    return {definition.minimum.value_or(kInt32Min), definition.maximum.value_or(kInt32Max)};
}

QString rangeText(const Range& range)
{
    return QStringLiteral("%1..%2").arg(range.minimum).arg(range.maximum);
}

// Surrounding blanks are ignored, so " 42 " gives 42; empty or non-numeric text gives nullopt.
std::optional<qint64> parseInteger(QStringView text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The word is case-folded, so "Yes" and "OFF" are accepted; anything outside the eight words gives
// nullopt rather than false.
std::optional<bool> parseBoolean(QStringView text)
{
    const QString word = text.trimmed().toString().toCaseFolded();
    if (word == u"true" || word == u"1" || word == u"yes" || word == u"on")
        return true;
    if (word == u"false" || word == u"0" || word == u"no" || word == u"off")
        return false;
    return std::nullopt;
}

// Configurations and command lines come from systems with either decimal separator.
std::optional<double> parseDouble(QStringView text)
{
    QString normalised = text.trimmed().toString();
    // Example: "1,5" becomes "1.5" and gives 1.5; infinite or NaN results are refused, so only
    // finite numbers come out.
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normalised.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// ULongLong is not listed; the callers test it separately because its values can exceed the qint64
// range.
bool isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloatType(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

// Only the conversion happens here; the setting's range is applied afterwards by set().
std::optional<qint64> toInteger(const QVariant& value)
{
    const int typeId = value.typeId();
    if (typeId == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    // Values above the qint64 maximum are cut to that maximum, so set() then clamps them into the
    // setting's range and reports the clamp.
    if (typeId == QMetaType::ULongLong) {
        const quint64 unsignedValue = value.toULongLong();
        constexpr auto kMax = static_cast<quint64>(std::numeric_limits<qint64>::max());
        return static_cast<qint64>(std::min(unsignedValue, kMax));
    }
    if (isIntegerType(typeId))
        return value.toLongLong();
    if (isFloatType(typeId)) {
        const double number = value.toDouble();
        // 9e18 lies below 2^63 (about 9.22e18), so the cast cannot overflow; 2.0 gives 2, while
        // 2.5, NaN or infinity give nullopt.
        constexpr double kLimit = 9.0e18; // safely inside qint64
        if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > kLimit)
            return std::nullopt;
        return static_cast<qint64>(number);
    }
    // Text and bytes go through parseInteger, so "12" gives 12 but "12.0" gives nullopt.
    if (typeId == QMetaType::QString || typeId == QMetaType::QByteArray)
        return parseInteger(value.toString());
    return std::nullopt;
}

// Numbers count as true when non-zero and text must be one of parseBoolean's words; any other type
// gives nullopt.
std::optional<bool> toBoolean(const QVariant& value)
{
    const int typeId = value.typeId();
    if (typeId == QMetaType::Bool)
        return value.toBool();
    if (isIntegerType(typeId) || typeId == QMetaType::ULongLong)
        return value.toLongLong() != 0 || value.toULongLong() != 0;
    if (isFloatType(typeId)) {
        const double number = value.toDouble();
        return std::isfinite(number) ? std::optional<bool>(number != 0.0) : std::nullopt;
    }
    if (typeId == QMetaType::QString || typeId == QMetaType::QByteArray)
        return parseBoolean(value.toString());
    return std::nullopt;
}

// Byte arrays are read as UTF-8 and scalars take their QVariant text form, so true becomes "true";
// other types are refused.
std::optional<QString> toText(const QVariant& value)
{
    const int typeId = value.typeId();
    if (typeId == QMetaType::QString)
        return value.toString();
    if (typeId == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    if (typeId == QMetaType::Bool || typeId == QMetaType::QChar || isIntegerType(typeId) ||
        typeId == QMetaType::ULongLong || isFloatType(typeId))
        return value.toString();
    return std::nullopt;
}

// The registry keeps 8-byte values as the raw bytes of a double. A text that happens to be
// eight characters long is still read as text: raw bytes of a plausible value never are digits.
std::optional<double> toDouble(const QVariant& value)
{
    // The attempts run in order: numeric types directly, then text, then bytes as text and only
    // after that as a raw double, then a time of day.
    const int typeId = value.typeId();
    if (isFloatType(typeId) || isIntegerType(typeId) || typeId == QMetaType::ULongLong) {
        const double number = value.toDouble();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (typeId == QMetaType::QString)
        return parseDouble(value.toString());
    if (typeId == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        if (const auto parsed = parseDouble(QString::fromLatin1(bytes)))
            return parsed;
        if (bytes.size() != sizeof(double))
            return std::nullopt;
        // The eight bytes are read little-endian whatever the host byte order and reinterpreted as
        // a double; NaN or infinity is refused.
        const double number = std::bit_cast<double>(qFromLittleEndian<quint64>(bytes.constData()));
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    // A time becomes a fraction of a day: 06:00 gives 21600000 / 86400000 = 0.25, which
    // newFileStartTime() turns back into a time.
    if (typeId == QMetaType::QTime) {
        const QTime time = value.toTime();
        return time.isValid() ? std::optional<double>(time.msecsSinceStartOfDay() / kMsPerDay)
                              : std::nullopt;
    }
    return std::nullopt;
}

// Used only in refusal messages, as in "name: abc cannot be taken as an integer".
QString typeName(SettingType type)
{
    switch (type) {
    case SettingType::Integer:
        return QStringLiteral("an integer");
    case SettingType::Boolean:
        return QStringLiteral("a boolean");
    case SettingType::String:
        return QStringLiteral("a text");
    case SettingType::Double:
        return QStringLiteral("a number");
    }
    return {};
}

SettingChange refused(QString message)
{
    return {false, false, std::move(message)};
}

QString unknownName(QStringView name)
{
    return QStringLiteral("unknown setting %1").arg(name);
}

// The path is built only when both parts are non-empty. cleanPath then removes doubled separators
// and dot segments, so "C:/Docs/" with "Data" gives "C:/Docs/Data".
QString resolveDefault(const SettingDefinition& definition, const QString& documentsFolder)
{
    if (definition.belowDocuments.isEmpty() || documentsFolder.isEmpty())
        return definition.defaultValue.toString();
    return QDir::cleanPath(documentsFolder + QLatin1Char('/') + definition.belowDocuments);
}

// The salt bytes come before the UTF-8 password; hashPassword and passwordMatches both rely on
// this same order.
QByteArray saltedDigest(const QByteArray& salt, const QString& password)
{
    return QCryptographicHash::hash(salt + password.toUtf8(), QCryptographicHash::Sha256);
}

// Comparison time does not depend on where the digests differ.
bool sameBytes(const QByteArray& left, const QByteArray& right)
{
    // Unequal lengths return at once. After that, every byte pair is visited and each differing
    // bit only sets a bit in difference, with no early exit.
    if (left.size() != right.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < left.size(); ++i)
        difference |= static_cast<unsigned char>(left[i] ^ right[i]);
    return difference == 0;
}

std::optional<QByteArray> fromStrictHex(const QString& text)
{
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    // QByteArray::fromHex skips characters it cannot read, so the result is encoded again and
    // compared with the lower-cased input. Odd lengths, blanks, non-hex characters and empty text
    // therefore fail, while upper-case hex is accepted.
    if (bytes.isEmpty() || QString::fromLatin1(bytes.toHex()) != text.toLower())
        return std::nullopt;
    return bytes;
}

} // namespace

// Fills the three vectors in definitions() order, which must be the order of SettingKey for
// indexOf() to find the right slot. String defaults are resolved against the documents folder
// once, here; other types take the definition's default as it is. Every value starts equal to its
// default, and no setting counts as set.
Settings::Settings(const QString& documentsFolder)
{
    const auto& all = definitions();
    m_defaults.reserve(all.size());
    for (const auto& definition : all) {
        m_defaults.push_back(definition.type == SettingType::String
                                 ? QVariant(resolveDefault(definition, documentsFolder))
                                 : definition.defaultValue);
    }
    m_values = m_defaults;
    m_set.assign(all.size(), false);
}

namespace {

std::optional<SettingKey> keyOf(QStringView name)
{
    // The table is built on the first call and reused afterwards; C++ makes the initialisation of
    // a local static thread-safe. Keys are case-folded names, and if two names fold alike the
    // later definition replaces the earlier one.
    static const QHash<QString, SettingKey> kKeys = [] {
        QHash<QString, SettingKey> keys;
        for (const SettingDefinition& definition : Settings::definitions())
            keys.insert(definition.name.toCaseFolded(), definition.key);
        return keys;
    }();
    const auto found = kKeys.constFind(name.toString().toCaseFolded());
    if (found == kKeys.cend())
        return std::nullopt;
    return found.value();
}

} // namespace

const SettingDefinition* Settings::find(QStringView name)
{
    const auto key = keyOf(name);
    return key ? &definition(*key) : nullptr;
}

// These three readers index the parallel vectors at the key's numeric value.
QVariant Settings::value(SettingKey key) const
{
    return m_values[indexOf(key)];
}

QVariant Settings::defaultValue(SettingKey key) const
{
    return m_defaults[indexOf(key)];
}

bool Settings::hasBeenSet(SettingKey key) const
{
    return m_set[indexOf(key)];
}

// Both set paths end here. The value is written and the setting is marked as set for hasBeenSet()
// and storedInt(). The change comes back accepted with an empty message, which set() fills after a
// clamp.
SettingChange Settings::store(std::size_t index, const QVariant& converted, bool clamped)
{
    m_values[index] = converted;
    m_set[index] = true;
    return {true, clamped, {}};
}

SettingChange Settings::set(SettingKey key, const QVariant& value)
{
    const std::size_t index = indexOf(key);
    const SettingDefinition& definition = Settings::definition(key);
    // Built only when needed, so the message text, including value.toString(), is made only for a
    // refusal.
    const auto notConvertible = [&] {
        return refused(QStringLiteral("%1: %2 cannot be taken as %3")
                           .arg(definition.name, value.toString(), typeName(definition.type)));
    };

    switch (definition.type) {
    case SettingType::Integer: {
        const auto number = toInteger(value);
        if (!number)
            return notConvertible();
        const Range range = rangeOf(definition);
        // Example: with range 1..100, the input 250 is stored as 100, with clamped true and the
        // message "name: 250 brought into range 1..100"; the input 50 is stored unchanged with no
        // message.
        const qint64 bounded = std::clamp(*number, range.minimum, range.maximum);
        SettingChange change =
            store(index, QVariant(static_cast<int>(bounded)), bounded != *number);
        if (change.clamped) {
            change.message = QStringLiteral("%1: %2 brought into range %3")
                                 .arg(definition.name)
                                 .arg(*number)
                                 .arg(rangeText(range));
        }
        return change;
    }
    case SettingType::Boolean: {
        const auto flag = toBoolean(value);
        return flag ? store(index, QVariant(*flag), false) : notConvertible();
    }
    case SettingType::String: {
        const auto text = toText(value);
        return text ? store(index, QVariant(*text), false) : notConvertible();
    }
    case SettingType::Double: {
        const auto number = toDouble(value);
        return number ? store(index, QVariant(*number), false) : notConvertible();
    }
    }
    // Reached only for a SettingType value outside the four listed cases.
    return notConvertible();
}

// Unlike set(), text out of range is refused instead of clamped, and the old value stays.
SettingChange Settings::setFromText(SettingKey key, const QString& text)
{
    const std::size_t index = indexOf(key);
    const SettingDefinition& definition = Settings::definition(key);

    switch (definition.type) {
    case SettingType::Integer: {
        const auto number = parseInteger(text);
        if (!number)
            return refused(
                QStringLiteral("%1: \"%2\" is not an integer").arg(definition.name, text));
        const Range range = rangeOf(definition);
        // Example: with range 1..100, the text "250" gives "name: 250 is out of range 1..100" and
        // nothing changes.
        if (*number < range.minimum || *number > range.maximum) {
            return refused(QStringLiteral("%1: %2 is out of range %3")
                               .arg(definition.name)
                               .arg(*number)
                               .arg(rangeText(range)));
        }
        return store(index, QVariant(static_cast<int>(*number)), false);
    }
    case SettingType::Boolean: {
        const auto flag = parseBoolean(text);
        if (!flag) {
            return refused(
                QStringLiteral("%1: \"%2\" is not a boolean (true/false, 1/0, yes/no, on/off)")
                    .arg(definition.name, text));
        }
        return store(index, QVariant(*flag), false);
    }
    // String settings take the text exactly as given, blanks included, so this case never refuses.
    case SettingType::String:
        return store(index, QVariant(text), false);
    case SettingType::Double: {
        const auto number = parseDouble(text);
        if (!number)
            return refused(QStringLiteral("%1: \"%2\" is not a number").arg(definition.name, text));
        return store(index, QVariant(*number), false);
    }
    }
    return refused(definition.name);
}

// The printed form is one that setFromText reads back: decimal integers, and booleans as
// true/false, which parseBoolean accepts.
QString Settings::text(SettingKey key) const
{
    const QVariant& current = m_values[indexOf(key)];
    switch (definition(key).type) {
    case SettingType::Integer:
        return QString::number(current.toInt());
    case SettingType::Boolean:
        return current.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case SettingType::Double:
        // Uses the shortest form that reads back to the same double, so 0.1 prints as "0.1" rather
        // than with seventeen digits.
        return QString::number(current.toDouble(), 'g', QLocale::FloatingPointShortest);
    case SettingType::String:
        return current.toString();
    }
    return {};
}

QVariant Settings::valueByName(QStringView name) const
{
    const auto key = keyOf(name);
    return key ? value(*key) : QVariant();
}

// An unknown name is refused with "unknown setting <name>" and nothing changes; setFromTextByName
// behaves the same way.
SettingChange Settings::setByName(QStringView name, const QVariant& value)
{
    const auto key = keyOf(name);
    return key ? set(*key, value) : refused(unknownName(name));
}

SettingChange Settings::setFromTextByName(QStringView name, const QString& text)
{
    const auto key = keyOf(name);
    return key ? setFromText(*key, text) : refused(unknownName(name));
}

QString Settings::textByName(QStringView name) const
{
    const auto key = keyOf(name);
    return key ? text(*key) : QString();
}

// Four random 32-bit words from the system generator make the 16-byte salt. The result is
// "sha256$" followed by 32 hex digits of salt and 64 of digest, so each call gives a different
// string for the same password.
QString Settings::hashPassword(const QString& password)
{
    std::array<quint32, kSaltBytes / sizeof(quint32)> words{};
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    // The bytes of the words depend on host byte order, but the salt is used only as these raw
    // bytes and stored as hex, so reading it back gives the same bytes.
    const QByteArray salt(reinterpret_cast<const char*>(words.data()), kSaltBytes);
    return QStringLiteral("%1$%2$%3")
        .arg(kHashScheme, QString::fromLatin1(salt.toHex()),
             QString::fromLatin1(saltedDigest(salt, password).toHex()));
}

// A stored string is checked as a hash only when it splits into exactly three parts, begins with
// "sha256", has strict hex in the other two parts and a 32-byte digest. The attempt is then salted
// with the stored salt and compared byte by byte; any other string falls through to exact
// comparison.
bool Settings::passwordMatches(const QString& stored, const QString& attempt)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() == 3 && parts[0] == kHashScheme) {
        const auto salt = fromStrictHex(parts[1]);
        const auto digest = fromStrictHex(parts[2]);
        if (salt && digest && digest->size() == kSha256Bytes)
            return sameBytes(saltedDigest(*salt, attempt), *digest);
    }
    // Older configurations kept the password as it was typed.
    return stored == attempt;
}

// The baud rate is kept as text: "9600" gives 9600, while empty, zero, negative or non-numeric
// text gives nullopt.
std::optional<qint32> Settings::serialBaudRate() const
{
    const auto number = parseInteger(stringValue(SettingKey::SerialBaudRate));
    if (!number || *number <= 0 || *number > kInt32Max)
        return std::nullopt;
    return static_cast<qint32>(*number);
}

QTime Settings::newFileStartTime() const
{
    // Only the fraction of a day counts: 45000.75 gives 0.75, which is 64800000 ms or 18:00, and
    // floor makes -0.25 give 0.75 as well. The modulo turns a fraction that rounds up to a whole
    // day, such as 0.9999999999, into midnight.
    const double days = value(SettingKey::NewFileStartTime).toDouble();
    // A stored date-time still gives its time of day.
    const qint64 ms = qRound64((days - std::floor(days)) * kMsPerDay) % qint64{86400000};
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

int Settings::intValue(SettingKey key) const
{
    // These type assertions act only in debug builds.
    Q_ASSERT(definition(key).type == SettingType::Integer);
    return m_values[indexOf(key)].toInt();
}

bool Settings::boolValue(SettingKey key) const
{
    Q_ASSERT(definition(key).type == SettingType::Boolean);
    return m_values[indexOf(key)].toBool();
}

QString Settings::stringValue(SettingKey key) const
{
    Q_ASSERT(definition(key).type == SettingType::String);
    return m_values[indexOf(key)].toString();
}

// Ports are kept as text, and only 1..65535 yields a value, so "0", "70000" or "http" give
// nullopt.
std::optional<quint16> Settings::portValue(SettingKey key) const
{
    const auto number = parseInteger(stringValue(key));
    if (!number || *number < 1 || *number > std::numeric_limits<quint16>::max())
        return std::nullopt;
    return static_cast<quint16>(*number);
}

// Stays nullopt until a value has been stored, so callers can tell a stored 0 from no value at
// all.
std::optional<int> Settings::storedInt(SettingKey key) const
{
    return hasBeenSet(key) ? std::optional<int>(intValue(key)) : std::nullopt;
}

} // namespace vostrand::core
