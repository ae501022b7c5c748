// The setup program's command-line switches, for installations that nobody watches (a
// deployment tool starting setup.exe on many machines). They follow the conventions Windows
// administrators know from other installers: /SILENT, /VERYSILENT, /DIR=, /LOG=, /COMPONENTS=,
// /NOICONS, /LOADINF= of one family, /S and /D= of another. Parsed once at the start into
// `SetupSwitches`; a switch overrides setup.ini, which overrides the package. Without
// arguments every field keeps its default and the program behaves as it always has.
#pragma once

#include "platform/rtl/Types.h"
#include "setup/PackageDescription.h"

#include <vector>

enum TSetupMode {
    smNormal,      // the setup window, as without switches
    smSilent,      // no questions; only the run window is shown
    smVerySilent,  // no questions and no window at all
};

struct TSetupSwitches {
    TSetupMode Mode = smNormal;
    bool Help = false;
    bool HasDir = false;
    AnsiString Dir;  // as given
    bool HasComponents = false;
    std::vector<AnsiString> Components;  // names or 1-based numbers, as given
    bool NoIcons = false;    // no Start-menu group
    bool NoDesktop = false;  // no desktop shortcuts
    bool NoRun = false;      // no follow-up program
    bool Log = false;        // a run log; LogFile empty: the default name (RunLog.h)
    AnsiString LogFile;
    AnsiString SettingsFile;  // empty: setup.ini beside the program
    bool SkipHeld = false;    // a held file is left as it is and reported, not fatal
    int HeldWaitSeconds = DefaultHeldWaitSeconds;

    // How long an unattended run tries again to replace a file that another program holds.
    static constexpr int DefaultHeldWaitSeconds = 30;
    static constexpr int MaxHeldWaitSeconds = 86400;

    bool Unattended() const { return Mode != smNormal; }
    // A run log is kept: asked for, or by default in the unattended modes.
    bool KeepsLog() const { return Log || Unattended(); }
};

// The switches of this run (parsed by the program's entry).
extern TSetupSwitches SetupSwitches;

// Parses the arguments after the program's name. False, with a message (CP1251, Russian) in
// `error`, on an unknown switch, a bad value or an argument that is no switch (the first one
// is told); `out` then holds every other switch, so that a silent run still keeps its log.
bool ParseSetupSwitches(const std::vector<AnsiString>& args, TSetupSwitches& out, AnsiString& error);

// The text that /? shows.
AnsiString SetupSwitchesHelp();

// Lays the switches over the settings read from setup.ini.
void ApplySwitchesToSettings(const TSetupSwitches& switches, TSettings& settings);

// The components /COMPONENTS= names (by folder name or caption in any letter case, or by
// number from 1), as a check per component of the package. False with a message when a name
// or number is not the package's, or when nothing is chosen and the package needs a choice.
bool ResolveComponentSwitch(const TSetupSwitches& switches, const TComponentList& components,
                            bool allowEmptySelection, std::vector<bool>& checked, AnsiString& error);
