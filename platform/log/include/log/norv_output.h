// The task-manager trace: one line per call, through the run log's output,
// under the module name "NorvOutput". Safe from any thread.
#ifndef COMMDB_LOG_NORV_OUTPUT_H
#define COMMDB_LOG_NORV_OUTPUT_H

// a and b are accepted and not used (callers always pass 1, 1), so the text
// tells the severity: one that reports a failure (it holds "error" or "fail",
// in any case) is written as an error, every other as a note. NULL is ignored.
void NorvOutputString(const char* text, int a, int b);

#endif  // COMMDB_LOG_NORV_OUTPUT_H
