#pragma once

// Whether a path read from a file stays inside the folder it is joined to: no drive letter and no
// ".." part (a leading separator stays inside, joined to the folder).
bool StaysInsideFolder(const char* path);
