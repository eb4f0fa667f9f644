// Where the dispatch probe kernels (Dispatch_Probe.cl) record what they received, as float indices into the
// buffer each writes: shared by the kernel text and the tests that read the records.
#ifndef DISPATCH_PROBE_LAYOUT_H
#define DISPATCH_PROBE_LAYOUT_H

#define PROBE_VALUES 0       // the pass's scalar arguments in order (main: 5, resize: 9)
#define PROBE_DATA 10        // main pass: the 17 KernelData fields in declaration order, as floats
#define PROBE_INPUT_MARK 28  // main pass: set to 1 in the buffer it was given as its input
#define PROBE_LOCAL_SIZE 30  // OpenCL: the work-group's width and height
#define PROBE_COLUMNS 32     // 1 for every grid column, from the threads of row 0
#define PROBE_ROWS 4128      // 1 for every grid row, from the threads of column 0
#define PROBE_MAX_GRID 4096
#define PROBE_RECORD_FLOATS (PROBE_ROWS + PROBE_MAX_GRID)

#endif
