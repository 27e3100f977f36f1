/*
 * The instruction set, one table expanded wherever a list of opcodes is needed (the enum, the
 * dispatch table of the interpreter, the disassembler names).
 *
 * Every instruction is 8 bytes: op, three 8-bit operands A B C (registers of the current frame) and
 * a 32-bit operand D (a literal index, an immediate integer, a jump offset relative to the next
 * instruction, or a fourth register). Register 0 is `this`, parameters follow, then locals, then
 * temporaries. Comparisons come in plain form (store a bool) and fused compare-and-branch form (the
 * J-forms jump by D when the comparison is false), which is what conditions compile to.
 */
#pragma once

#define SQ_OPCODES(X)                                                                              \
    X(LINE)      /* debug hook: line D */                                                          \
    X(LOAD)      /* A = literal[D] */                                                              \
    X(LOADINT)   /* A = D */                                                                       \
    X(LOADFLOAT) /* A = bits D as float */                                                         \
    X(LOADNULLS) /* A .. A+D-1 = null */                                                           \
    X(LOADBOOL)  /* A = D != 0 */                                                                  \
    X(LOADROOT)  /* A = root table */                                                              \
    X(MOVE)      /* A = B */                                                                       \
    X(GETOUTER)  /* A = outer[D] */                                                                \
    X(GET)       /* A = B[C] */                                                                    \
    X(GETK)      /* A = B[literal D] */                                                            \
    X(GETTHIS)   /* A = this.literal[D], falling back to the root table */                         \
    X(SET)       /* A[B] = C */                                                                    \
    X(SETK)      /* A[literal D] = C */                                                            \
    X(SETTHIS)   /* this.literal[D] = C, falling back to the root table */                         \
    X(NEWSLOT)   /* A[B] <- C */                                                                   \
    X(NEWSLOTA)  /* class A: B <- C, attributes in register D&0xFF (0xFF none), static D>>16 */    \
    X(DELETE)    /* A = delete B[C] */                                                             \
    X(PREPCALL)  /* A = B[C]; A+1 = B (or this when B is a class) */                               \
    X(PREPCALLK) /* A = B[literal D]; A+1 = B (or this when B is a class) */                       \
    X(CALL)      /* A = call B with C arguments (this first) starting at B+1; A=0xFF discards */   \
    X(TAILCALL)  /* return call B with C arguments */                                              \
    X(RETURN)    /* return A (0xFF: null) */                                                       \
    X(ADD)                                                                                         \
    X(SUB) X(MUL) X(DIV) X(MOD)                            /* A = B op C */                        \
        X(ADDI)                                            /* A = B + D */                         \
        X(BITAND) X(BITOR) X(BITXOR) X(SHL) X(SHR) X(USHR) /* A = B op C */                        \
        X(EQ) X(NE) X(LT) X(LE) X(GT) X(GE)                /* A = B cmp C */                       \
        X(JEQ) X(JNE) X(JLT) X(JLE) X(JGT) X(JGE)          /* if !(B cmp C) jump D */              \
        X(JMP)                                             /* jump D */                            \
        X(JZ)                                              /* if A is false jump D */              \
        X(JNZ)                                             /* if A is true jump D */               \
        X(NOT) X(NEG) X(BNOT) X(TYPEOF) X(CLONE) X(RESUME) /* A = op B */                          \
        X(INSTANCEOF)                                      /* A = B instanceof C */                \
        X(IN)                                              /* A = B in C */                        \
        X(NEWTABLE)                                        /* A = {} */                            \
        X(NEWARRAY)                                        /* A = [] with room for D */            \
        X(APPENDARRAY)                                     /* A.append(B) */                       \
        X(CLOSURE)                                         /* A = closure of child function D */   \
        X(CLASS)    /* A = class extending B (0xFF none), attributes C (0xFF none) */              \
        X(FOREACH)  /* A container, B key (B+1 value, B+2 iterator); done: jump D */               \
        X(PUSHTRAP) /* catch into A, handler at D */                                               \
        X(POPTRAP)  /* drop D traps */                                                             \
        X(THROW)    /* throw A */                                                                  \
        X(YIELD)    /* yield A (0xFF: null) */                                                     \
        X(VARGC)    /* A = vargc */                                                                \
        X(GETVARGV) /* A = vargv[B] */                                                             \
        X(DELEGATE) /* A = delegate B : C */                                                       \
        X(GETPARENT) /* A = B.parent */ /* loop step and test in one: A += k; if (A cmp C) jump D. \
                                           B: bit 0 C is literal[C], bit 1 the step was written as                                                                               \
                                           '-' (for its error text), bits 4-7 k as a signed number \
                                         */                                                        \
        X(INCJLT) X(INCJLE) X(INCJGT) X(INCJGE)

enum SQOpcode {
#define SQ_OPCODE_ENUM(name) OP_##name,
    SQ_OPCODES(SQ_OPCODE_ENUM)
#undef SQ_OPCODE_ENUM
        OP__COUNT
};

#define SQ_NOREG 0xFF
