#pragma once

// The person's settings: one QSettings file, ~/.config/Quorvel/Quorvel.conf, under the keys
// the features name. Every write through the store tells its listeners which key changed, so
// that a store kept over several keys hears of writes made elsewhere in the application.

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace quorvel {

class SettingsStore : public QObject {
    Q_OBJECT

public:
    // The application's own file (created on first use; lives as long as the process, and
    // written out when the application's event loop ends, after its windows closed).
    static SettingsStore *standard();

    // A store over another file (tests).
    explicit SettingsStore(const QString &path, QObject *parent = nullptr);

    bool contains(const QString &key) const;
    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    // A stored Bool; `fallback` when absent or not a Bool.
    bool boolValue(const QString &key, bool fallback = false) const;
    // A stored list of texts (one text read back from the file is a list of one); nothing when
    // absent or not a list of texts.
    std::optional<QStringList> stringList(const QString &key) const;
    // A stored finite number, as written in this run or read back from the file (which keeps
    // it as text); nothing when absent, a Bool, or not a number.
    std::optional<double> numberValue(const QString &key) const;

    // Writes and tells the listeners, also when the value is the same: a write is a write.
    void setValue(const QString &key, const QVariant &value);
    void setBool(const QString &key, bool value) { setValue(key, QVariant(value)); }
    void remove(const QString &key);
    QStringList keys() const;
    void sync();

    const QString &path() const { return m_path; }

signals:
    void valueChanged(const QString &key);

private:
    QString m_path;
    mutable QSettings m_settings;
};

} // namespace quorvel
