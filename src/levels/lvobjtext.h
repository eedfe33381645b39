// Objectives in text form: the words and numbers of each objective.
#pragma once
#include "lqtypes.h"
#include "lvobjctv.h"

// Text form.
int tokenize_script_func(char **tokens, char *tokbuf, u32 tokbuf_size, u32 max_tokens,
    const char *text, u32 len);
// Returns the added record's index, or -1 when the line or a parameter is rejected.
int parse_next_used_objective(const char *text, u32 len, u16 bank, u8 map, u8 level);
// Start used at 0 for each record and pass it along from parameter to parameter.
int parse_objective_param(Objective *p_objectv, u32 *used, const char *text, u32 len);
int parse_next_netscan_objective(const char *text, u32 len, u16 nsobv);
int parse_netscan_obv_param(NetscanObjective *p_nsobv, const char *text, u32 len);
// Returns the length without the NUL.
int snprint_objective(char *buf, u32 buflen, const Objective *p_objectv);
int snprint_netscan_objctv(char *buf, u32 buflen, const NetscanObjective *p_nsobv, u16 nsobv);
