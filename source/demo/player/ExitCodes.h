#pragma once

// What the program tells its caller, in every mode: played (or checked, charted, captured) to
// the end; failed or stopped; or a usage error the command line's help explains.
enum ExitCode : int {
    ExitPlayed = 0,
    ExitFailed = 1,
    ExitUsage = 2,
};
