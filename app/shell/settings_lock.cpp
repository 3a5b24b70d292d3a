/*
 * Applies rules over the settings for the lock flag and its password. These cover reading and
 * setting the lock, whether a password is required, the two-step password change, and which parts
 * of the settings window stay enabled.
 */
#include "shell/settings_lock.h"

#include "core/settings.h"

namespace vostrand::shell {

bool SettingsLock::isLocked(const core::Settings& settings)
{
    return settings.settingsLocked();
}

void SettingsLock::setLocked(core::Settings& settings, bool locked)
{
    settings.set(core::SettingKey::SettingsLocked, locked);
}

bool SettingsLock::hasPassword(const core::Settings& settings)
{
    return !settings.storedPassword().isEmpty();
}

bool SettingsLock::passwordRequired(const core::Settings& settings)
{
    return hasPassword(settings) && settings.passwordLockOn();
}

bool SettingsLock::passwordMatches(const core::Settings& settings, const QString& typed)
{
    // The stored value is passed as is to Settings::passwordMatches, which does the comparison.
    return core::Settings::passwordMatches(settings.storedPassword(), typed);
}

PasswordChange SettingsLock::checkOldPassword(const core::Settings& settings,
                                              const std::optional<QString>& typedOld)
{
    if (!hasPassword(settings))
        return PasswordChange::Set;
    // When a password is set, a cancelled old-password box stops the change. An empty typed value
    // still goes on to the comparison.
    if (!typedOld)
        return PasswordChange::OldCancelled;
    return passwordMatches(settings, *typedOld) ? PasswordChange::Set : PasswordChange::OldWrong;
}

PasswordChange SettingsLock::confirmNewPassword(core::Settings& settings,
                                                const std::optional<QString>& typedNew,
                                                const std::optional<QString>& repeated)
{
    if (!typedNew)
        return PasswordChange::NewCancelled;
    // A cancelled or differing repetition, or an empty new password, keeps any existing password.
    // When there is none, the lock switch is cleared so it is not left on with nothing to check
    // against.
    if (!repeated || typedNew->isEmpty() || *repeated != *typedNew) {
        if (!hasPassword(settings))
            settings.set(core::SettingKey::PasswordLockOn, false);
        return PasswordChange::NotConfirmed;
    }
    // Only the hash is stored. Protection is then forced on and made non-switchable.
    settings.set(core::SettingKey::Password, core::Settings::hashPassword(*typedNew));
    settings.set(core::SettingKey::PasswordLockOn, true);
    settings.set(core::SettingKey::PasswordLockSwitchable, false);
    return PasswordChange::Set;
}

SettingsWindowLock SettingsLock::windowState(bool locked, const core::TextTable& texts)
{
    SettingsWindowLock state;
    // storagePage is never touched, so it keeps its default of true even when the settings are
    // locked.
    state.caption = locked ? texts.text(u"SetLocked") : texts.text(u"SetUnlocked");
    state.pollingPage = !locked;
    state.viewPage = !locked;
    state.serverPage = !locked;
    state.dataSource = !locked;
    return state;
}

} // namespace vostrand::shell
