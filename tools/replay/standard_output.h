#pragma once

// Makes standard output write its bytes unchanged (no CR before LF on Windows).
void useBinaryStandardOutput();
