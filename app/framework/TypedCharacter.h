#pragma once

// The character a key types on a US keyboard (Shift gives upper case and the shifted symbols),
// or 0 for a key that types nothing printable.
char TypedCharacter(int virtualKey, bool shift);
