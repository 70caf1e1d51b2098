// The macros of the interpreter's dispatch loop (CodeBlock::execute in
// compiledEval.cpp, the one file that includes this, just above the loop).
//
// They name the loop's own locals (pc, code, ints, floats, curVar, slots,
// locals, curObject, curField, result, ...) and labels (unwind,
// exitExecution, methodNumberCall), so they mean something only inside it;
// as macros rather than functions they keep those locals in registers and
// jump straight to the loop's labels. Each does one instruction's step that
// several instructions share.
#pragma once

// ---- registers and dispatch ----

// The next code word's index.
#define IP() U32(pc - code)
// slotOf read at the index of a code word's address (see slotDistance).
#define SLOT_AT(at) (*reinterpret_cast<const U32*>(reinterpret_cast<std::intptr_t>(at) + slotDistance))
#define SLOT_OF_PC() SLOT_AT(pc)

// The tops of the value stacks and the current variable live in registers
// while instructions run. SAVE_REGISTERS writes them back before anything
// that may run script code or use the stacks (calls, objects, fields);
// LOAD_REGISTERS takes them up again afterwards.
#define SAVE_REGISTERS()                                                                                     \
   (gIntTop = ints, gFloatTop = floats, gEvalState.currentVariable = curVar)
#define LOAD_REGISTERS()                                                                                     \
   (ints = gIntTop, floats = gFloatTop, curVar = gEvalState.currentVariable)

// OPCODE labels an instruction's code; NEXT runs the next instruction. With
// GCC and Clang each instruction jumps straight to the next one's code
// (threaded dispatch) through a table of 256 entries (HandlerTable), so the
// low byte of any word is a valid index; elsewhere the switch does it.
#if defined(__GNUC__)
// A handler table row: the address of the opcode's label.
#define SCRIPT_HANDLER_ADDRESS(name, operands, effect, flow) &&L_##name,
#define FUSED_HANDLER_ADDRESS(name, ...) &&L_##name,
#define OPCODE(op) case op: L_##op
#define DISPATCH() goto* handlers.at(instruction)
#define NEXT() goto* handlers.at(*pc++)
// Runs the code of instruction op (known where written) on the operands at pc.
#define RUN_AS(op) goto L_##op
#else
#define OPCODE(op) case op
#define DISPATCH() ((void)0)
#define NEXT() break
#define RUN_AS(op)                                                                                           \
   do                                                                                                        \
   {                                                                                                         \
      instruction = op;                                                                                      \
      goto dispatch;                                                                                         \
   } while (0)
#endif

// ---- jumps and comparisons ----

// Every jump to an operand's target goes through here: a jump back (the only
// way code repeats without a call, whether a loop's or a damaged file's fail
// target) spends the run budget, and in top-level code past the loops seen
// so far (loopsLearnt) it makes its loop's code what a function body's is.
#define JUMP_TO(destination)                                                                                 \
   do                                                                                                        \
   {                                                                                                         \
      U32* const target = code + (destination);                                                              \
      if (target <= pc && pc > jumpsWatchedPast)                                                            \
      {                                                                                                      \
         if (gRunBudgetOn && runBudgetSpent())                                                               \
            goto unwind;                                                                                     \
         if (pc > loopsLearnt)                                                                               \
         {                                                                                                   \
            loopsLearnt = pc;                                                                                \
            learnTopLevelLoop(this, U32(target - code), IP() + 1);                                           \
         }                                                                                                   \
         jumpsWatchedPast = gRunBudgetOn ? code : loopsLearnt;                                               \
      }                                                                                                      \
      pc = target;                                                                                           \
   } while (0)

#define TAKE_JUMP() JUMP_TO(*pc)

#define BRANCH_IF(condition)                                                                                 \
   do                                                                                                        \
   {                                                                                                         \
      if (condition)                                                                                         \
         TAKE_JUMP();                                                                                        \
      else                                                                                                   \
         pc++;                                                                                               \
   } while (0)

// A comparison's result, taken by the conditional jump that follows it
// without going through the int stack, or pushed there.
#define COMPARISON_RESULT(value)                                                                             \
   do                                                                                                        \
   {                                                                                                         \
      const bool result = (value);                                                                           \
      if (*pc == OP_JUMP_IF_INT_ZERO || *pc == OP_JUMP_IF_INT_NONZERO)                                       \
      {                                                                                                      \
         const bool jumpOn = *pc++ == OP_JUMP_IF_INT_NONZERO;                                                \
         BRANCH_IF(result == jumpOn);                                                                        \
      }                                                                                                      \
      else                                                                                                   \
         *++ints = result;                                                                                   \
   } while (0)

#define FLOAT_COMPARISON(op)                                                                                 \
   do                                                                                                        \
   {                                                                                                         \
      floats -= 2;                                                                                           \
      COMPARISON_RESULT(op(floats[2], floats[1]));                                                           \
   } while (0)

// ---- numbers and texts ----

// The current string was just made from a number whose parses are known:
// an argument pushed next carries them, and so does a result returned next.
#define KNOWN_CURRENT_STRING(asFloatValue, asIntValue, decimal)                                              \
   do                                                                                                        \
   {                                                                                                         \
      if (*pc == OP_PUSH_ARG)                                                                                \
      {                                                                                                      \
         pc++;                                                                                               \
         STR.pushKnownArgument(asFloatValue, asIntValue, decimal);                                           \
      }                                                                                                      \
      else if (*pc == OP_RETURN)                                                                             \
         result = {asFloatValue, asIntValue, 0, KnownNumber::Parsed};                                        \
   } while (0)

// A current string with known parses kept by an advance next keeps them
// beside it, for a field assignment that takes it back.
#define ADVANCE_KNOWN(asFloatValue, asIntValue, decimal)                                                     \
   do                                                                                                        \
   {                                                                                                         \
      if (*pc == OP_STR_ADVANCE)                                                                             \
      {                                                                                                      \
         pc++;                                                                                               \
         STR.advanceKnown(asFloatValue, asIntValue, decimal);                                                \
      }                                                                                                      \
   } while (0)

// The current string := "%d" of an integer, for the instruction after: an
// argument pushed next has its text written only when read; a result
// returned next goes with its parses, and without its text to a caller that
// converts it straight back (see gCallWantsNumber) when no object block is
// left and no trace prints it. Otherwise the text is written and the
// instruction after runs as ever.
#define INTEGER_TEXT(value)                                                                                  \
   do                                                                                                        \
   {                                                                                                         \
      const S32 integer = (value);                                                                           \
      if (*pc == OP_PUSH_ARG)                                                                                \
      {                                                                                                      \
         pc++;                                                                                               \
         STR.pushUnwrittenDecimal(integer);                                                                  \
         NEXT();                                                                                             \
      }                                                                                                      \
      if (*pc == OP_RETURN)                                                                                  \
      {                                                                                                      \
         result = {F32(integer), integer, 0, KnownNumber::Decimal};                                          \
         if (wantsNumber && gObjectTop == objectBase && !gEvalState.traceOn)                                 \
         {                                                                                                   \
            STR.len = 0;                                                                                     \
            goto exitExecution;                                                                              \
         }                                                                                                   \
      }                                                                                                      \
      STR.setIntValue(integer);                                                                              \
   } while (0)

// ---- calls run in this loop ----

// Enters the callee entry of a call run in this loop (see WaitingCaller),
// pc just past the call: the caller waits, and start (startFunction or the
// like) opens the callee's activation and gives where its body starts.
#define ENTER_CALLEE_HERE(entry, fnName, savedThis, callWantsNumber, start)                                  \
   do                                                                                                        \
   {                                                                                                         \
      *gWaitingTop++ = {pc, fnName, (entry)->package, curField, savedThis, objectBase, wantsNumber};          \
      gExecutionDepth++;                                                                                     \
      gCallDepth++;                                                                                          \
      STR.functionOffset = 0;                                                                                \
      const U32 bodyStart = (start);                                                                         \
      thisNamespace = (entry)->ns;                                                                           \
      wantsNumber = (callWantsNumber);                                                                       \
      curObject = nullptr;                                                                                   \
      curField = nullptr;                                                                                    \
      objectBase = gObjectTop;                                                                               \
      result.kind = KnownNumber::Unknown;                                                                    \
      showRunningBlock(this);                                                                                \
      pc = code + bodyStart;                                                                                 \
      NEXT();                                                                                                \
   } while (0)

// ---- fields ----

// curObject := object, with its id and the lookup generation now. Compiled
// code sets its object just before the field it reaches, but a crafted file
// may run calls in between, which can delete it: CHECK_CUR_OBJECT finds it
// gone when the generation has moved since (currentObjectStays).
#define SET_CUR_OBJECT(object)                                                                               \
   (curObject = (object), curObjectId = curObject ? curObject->getId() : 0,                                 \
    curObjectGeneration = Sim::getLookupGeneration())
#define CHECK_CUR_OBJECT()                                                                                   \
   (curObjectGeneration == Sim::getLookupGeneration()                                                        \
       ? (void)0                                                                                             \
       : (void)(curObject = currentObjectStays(curObject, curObjectId) ? curObject : nullptr,               \
                curObjectGeneration = Sim::getLookupGeneration()))

// A field's text; "" without a current object (checked by the caller). Field access may run native getters and setters.
#define FIELD_TEXT()                                                                                         \
   (curObject ? curObject->getDataField(curField, gCurFieldIndex[0] ? gCurFieldIndex : nullptr) : "")

// result := a dynamic field's value through fromEntry, any other field's text by name through convert.
#define LOAD_FIELD(result, fromEntry, convert)                                                               \
   do                                                                                                        \
   {                                                                                                         \
      CHECK_CUR_OBJECT();                                                                                    \
      if (SimFieldDictionaryEntry* entry = dynamicField(curObject, curField))                                \
         result = fromEntry(entry);                                                                          \
      else                                                                                                   \
      {                                                                                                      \
         SAVE_REGISTERS();                                                                                   \
         result = convert(FIELD_TEXT());                                                                     \
         LOAD_REGISTERS();                                                                                   \
      }                                                                                                      \
   } while (0)

// Stores the current string, whose parses number may give (STORE_FIELD_IN:
// in the field's entry known, when already found).
#define STORE_FIELD(number) STORE_FIELD_IN(number, nullptr)

#define STORE_FIELD_IN(number, known)                                                                        \
   do                                                                                                        \
   {                                                                                                         \
      CHECK_CUR_OBJECT();                                                                                    \
      if (curObject)                                                                                         \
      {                                                                                                      \
         SAVE_REGISTERS();                                                                                   \
         storeField(curObject, curField, number, known);                                                     \
         LOAD_REGISTERS();                                                                                   \
      }                                                                                                      \
   } while (0)

// ---- fused instructions (evalFusedHandlers.inc) ----

// The variable the selection whose name operand is at `at` names, made current as the selection would.
#define FUSED_SELECT(create, at) (curVar = selectVariable<create>(*(at), SLOT_AT(at), slots, locals))

#define FUSED_FLOAT_OF(variable) ((variable) ? F64((variable)->getFloat()) : 0.0)

#define FUSED_BRANCH(taken)                                                                                  \
   do                                                                                                        \
   {                                                                                                         \
      if (taken)                                                                                             \
         JUMP_TO(*pc);                                                                                       \
      else                                                                                                   \
         pc++;                                                                                               \
   } while (0)

// Local op top (the top := local op top) and local op constant (pushed) on
// one value stack (top: its register), the local read by valueOf, the
// constant taken from the constant load's operand by constantOf.
#define FUSED_LOCAL_AND_CONSTANT(kind, suffix, op, top, valueOf, constantOf)                                 \
   OPCODE(FUSED_LOCAL_##kind##_##suffix) : FUSED_SELECT(false, pc);                                          \
   *top = op(valueOf(curVar), *top);                                                                         \
   pc += 3;                                                                                                  \
   NEXT();                                                                                                   \
   OPCODE(FUSED_CONSTANT_LOCAL_##kind##_##suffix) :                                                          \
   {                                                                                                         \
      const auto constant = constantOf(pc[0]);                                                               \
      FUSED_SELECT(false, pc + 2);                                                                           \
      *++top = op(valueOf(curVar), constant);                                                                \
      pc += 5;                                                                                               \
      NEXT();                                                                                                \
   }

#define FUSED_FLOAT_CONSTANT(operand) curFloats[operand]
#define FUSED_INT_CONSTANT(operand) S64(operand)

#define FUSED_ARITHMETIC(suffix, op)                                                                         \
   FUSED_LOCAL_AND_CONSTANT(FLOAT, suffix, op, floats, FUSED_FLOAT_OF, FUSED_FLOAT_CONSTANT)                 \
   OPCODE(FUSED_ASSIGN_LOCAL_FLOAT_##suffix) :                                                               \
   {                                                                                                         \
      FUSED_SELECT(true, pc);                                                                                \
      const F64 value = op(FUSED_FLOAT_OF(curVar), *floats--);                                               \
      if (curVar)                                                                                            \
         curVar->setFloat(F32(value));                                                                       \
      pc += 5;                                                                                               \
      NEXT();                                                                                                \
   }                                                                                                         \
   OPCODE(FUSED_ASSIGN_CONSTANT_LOCAL_FLOAT_##suffix) :                                                      \
   {                                                                                                         \
      const F64 constant = curFloats[pc[0]];                                                                 \
      FUSED_SELECT(true, pc + 2);                                                                            \
      if (curVar)                                                                                            \
         curVar->setFloat(F32(op(F64(curVar->getFloat()), constant)));                                       \
      pc += 7;                                                                                               \
      NEXT();                                                                                                \
   }                                                                                                         \
   OPCODE(FUSED_FLOAT_##suffix##_STORE_LOCAL) :                                                              \
   {                                                                                                         \
      const F64 value = op(floats[0], floats[-1]);                                                           \
      floats -= 2;                                                                                           \
      FUSED_SELECT(true, pc + 1);                                                                            \
      if (curVar)                                                                                            \
         curVar->setFloat(F32(value));                                                                       \
      pc += 4;                                                                                               \
      NEXT();                                                                                                \
   }

#define FUSED_INT_OF(variable) ((variable) ? S64((variable)->getInt()) : 0)

// The integer rows: local op top, local op constant (pushed).
#define FUSED_INT_ARITHMETIC_HANDLERS(suffix, op)                                                            \
   FUSED_LOCAL_AND_CONSTANT(INT, suffix, op, ints, FUSED_INT_OF, FUSED_INT_CONSTANT)

// A comparison of the local with the top (popped) or a constant, taken by the jump after it when it is jumpOn.
#define FUSED_BRANCHES(compare, op)                                                                          \
   OPCODE(FUSED_LOCAL_FLOAT_##compare##_JUMP_IF_ZERO) : FUSED_LOCAL_BRANCH(op, false);                       \
   NEXT();                                                                                                   \
   OPCODE(FUSED_LOCAL_FLOAT_##compare##_JUMP_IF_NONZERO) : FUSED_LOCAL_BRANCH(op, true);                     \
   NEXT();                                                                                                   \
   OPCODE(FUSED_CONSTANT_LOCAL_FLOAT_##compare##_JUMP_IF_ZERO) : FUSED_CONSTANT_BRANCH(op, false);           \
   NEXT();                                                                                                   \
   OPCODE(FUSED_CONSTANT_LOCAL_FLOAT_##compare##_JUMP_IF_NONZERO) : FUSED_CONSTANT_BRANCH(op, true);         \
   NEXT();

#define FUSED_LOCAL_BRANCH(op, jumpOn)                                                                       \
   do                                                                                                        \
   {                                                                                                         \
      FUSED_SELECT(false, pc);                                                                               \
      const bool taken = op(FUSED_FLOAT_OF(curVar), *floats--) == (jumpOn);                                  \
      pc += 4;                                                                                               \
      FUSED_BRANCH(taken);                                                                                   \
   } while (0)

#define FUSED_CONSTANT_BRANCH(op, jumpOn)                                                                    \
   do                                                                                                        \
   {                                                                                                         \
      const F64 constant = curFloats[pc[0]];                                                                 \
      FUSED_SELECT(false, pc + 2);                                                                           \
      const bool taken = op(FUSED_FLOAT_OF(curVar), constant) == (jumpOn);                                   \
      pc += 6;                                                                                               \
      FUSED_BRANCH(taken);                                                                                   \
   } while (0)

// An element selection by a local index already learnt (its slot is beside
// the OP_SET_VAR's operand); otherwise its instructions run one by one.
#define FUSED_ELEMENT_SELECTION(opcode, writeName)                                                           \
   do                                                                                                        \
   {                                                                                                         \
      if (Dictionary::Entry* variable = slots[SLOT_AT(pc + 3) - 1])                                          \
      {                                                                                                      \
         bool done;                                                                                          \
         Dictionary::Entry* element = selectElement(pc, opcode, variable, locals, writeName, &done);         \
         if (done)                                                                                           \
         {                                                                                                   \
            curVar = element;                                                                                \
            pc += 7;                                                                                         \
            NEXT();                                                                                          \
         }                                                                                                   \
      }                                                                                                      \
      loadIdentifier(*pc++);                                                                                 \
   } while (0)

// A field of the object the local selected at pc names, made current as the
// instructions would (the local too) when the recent object gives it, and
// then read by the sequence's last instruction; otherwise the selection is
// done and the instructions after it run.
// The recent field, when it is that field of that object, is read at once
// (take, as load takes a dynamic field's entry).
#define FUSED_LOAD_FIELD_OF_LOCAL(load, take)                                                                \
   do                                                                                                        \
   {                                                                                                         \
      FUSED_SELECT(false, pc);                                                                               \
      SimObject* object;                                                                                     \
      SimFieldDictionaryEntry* entry;                                                                        \
      const StringTableEntry field = ident(pc[4]);                                                           \
      const bool known = rememberedFieldOf(curVar, field, &object, &entry);                                  \
      if (!known && !rememberedObjectOf(curVar, &object))                                                    \
      {                                                                                                      \
         pc++;                                                                                               \
         NEXT();                                                                                             \
      }                                                                                                      \
      SET_CUR_OBJECT(object);                                                                                \
      curField = field;                                                                                      \
      gCurFieldIndex[0] = 0;                                                                                 \
      pc += 6;                                                                                               \
      if (!known)                                                                                            \
         RUN_AS(load);                                                                                       \
      take(entry);                                                                                           \
      NEXT();                                                                                                \
   } while (0)

#define FUSED_PUSH_FIELD_INT(entry) (*++ints = fieldInt(entry))

#define FUSED_PUSH_FIELD_FLOAT(entry) (*++floats = fieldFloat(entry))

// The field's text; a result returned next goes with the parses its entry
// keeps, and without a text still unwritten to a caller that takes it as a
// number or stores it unread (see gCallWantsNumber).
#define FUSED_SHOW_FIELD(entry)                                                                              \
   do                                                                                                        \
   {                                                                                                         \
      if (*pc == OP_RETURN && (entry)->textPending && wantsNumber && gObjectTop == objectBase &&             \
          !gEvalState.traceOn)                                                                               \
      {                                                                                                      \
         result = pendingFieldResult(entry);                                                                 \
         STR.len = 0;                                                                                        \
         goto exitExecution;                                                                                 \
      }                                                                                                      \
      STR.setStringValue((entry)->getValue());                                                               \
      if (*pc == OP_RETURN)                                                                                  \
         result = fieldResult(entry);                                                                        \
   } while (0)

// A call's result (the current string) whose parses number knows, assigned
// to a variable by the two instructions at pc (OP_SET_VAR_CREATE,
// OP_SAVE_VAR_STR): set from them without parsing its text again. Where
// nothing reads the text afterwards (FUSED_STORE_UNREAD_TEXT) the callee may
// have left a number's text unwritten (see gCallWantsNumber): it is stored
// by its number.
#define STORE_KNOWN_RESULT(number)                                                                           \
   do                                                                                                        \
   {                                                                                                         \
      if ((number).known() && (pc[0] == OP_SET_VAR_CREATE || pc[0] == FUSED_STORE_UNREAD_TEXT) &&            \
          pc[2] == OP_SAVE_VAR_STR &&                                                                        \
          ((number).decimal() || (number).kind == KnownNumber::FloatText ||                                  \
           STR.getStringValue()[STR.len] == 0))                                                              \
      {                                                                                                      \
         curVar = selectVariable<true>(pc[1], SLOT_AT(pc + 1), slots, locals);                               \
         if (curVar)                                                                                         \
            storeKnownText(curVar, number);                                                                  \
         pc += 3;                                                                                            \
      }                                                                                                      \
   } while (0)

// What a fused number store into a field works with: the number (a decimal
// one) or the fraction taken from the top, the field's entry when known, and
// the field the identifier word `word` names.
#define FUSED_STORE_FIELD_VALUES(word)                                                                       \
   S32 number = 0;                                                                                           \
   F64 fraction = 0.0;                                                                                       \
   bool decimal = true;                                                                                      \
   SimFieldDictionaryEntry* entry = nullptr;                                                                 \
   const StringTableEntry field = ident(word)

// number (a decimal one) or fraction := the top's value as the text
// conversion first (base) would write it; the number's text is then the
// current string, where the advance and the rewind around the object's name
// would leave it. Otherwise (an object not remembered, a string stack too
// full to advance) the instructions run one by one. A returned decimal (or
// a number whose text's parses are known without it) that the caller takes
// as a number or drops unread (see gCallWantsNumber) goes with its parses
// alone, its text written into a dynamic field only when read.
#define FUSED_STORE_FIELD_OF_LOCAL(base, take, pop, returned, quiet)                                         \
   do                                                                                                        \
   {                                                                                                         \
      FUSED_STORE_FIELD_VALUES(pc[6]);                                                                       \
      SimObject* object;                                                                                     \
      Dictionary::Entry* const holder = selectVariable<false>(pc[2], SLOT_AT(pc + 2), slots, locals);       \
      if (!(take) || STR.startStackSize >= ScriptStringStack::MaxStackDepth ||                               \
          (!rememberedFieldOf(holder, field, &object, &entry) && !rememberedObjectOf(holder, &object)))      \
      {                                                                                                      \
         RUN_AS(base);                                                                                       \
      }                                                                                                      \
      pop;                                                                                                   \
      curVar = holder;                                                                                       \
      FUSED_STORE_NUMBER_IN_FIELD(returned, quiet, 9);                                                       \
   } while (0)

// The stores' common part: number into field of object (entry: the field's,
// when known), the field made current as the sequence (size words after its
// first) would make it.
#define FUSED_STORE_NUMBER_IN_FIELD(returned, quiet, size)                                                   \
   do                                                                                                        \
   {                                                                                                         \
      SET_CUR_OBJECT(object);                                                                                \
      curField = field;                                                                                      \
      gCurFieldIndex[0] = 0;                                                                                 \
      pc += (size);                                                                                          \
      F64 shortFloat = 0.0;                                                                                  \
      S64 shortInt = 0;                                                                                      \
      const bool unread = (quiet) || ((returned) && wantsNumber && gObjectTop == objectBase && !gEvalState.traceOn); \
      if (unread && (decimal || NumberText::shortFloatParses(fraction, &shortFloat, &shortInt)))             \
      {                                                                                                      \
         SAVE_REGISTERS();                                                                                   \
         const bool stored =                                                                                 \
            object && (decimal ? storeFieldDecimal(object, field, number, entry)                             \
                               : storeFieldFloatText(object, field, F32(shortFloat), S32(shortInt), entry)); \
         LOAD_REGISTERS();                                                                                   \
         if ((stored || !object) && (quiet))                                                                 \
            NEXT();                                                                                          \
         if (stored || !object)                                                                              \
         {                                                                                                   \
            result = decimal ? KnownNumber{F32(number), number, 0, KnownNumber::Decimal}                     \
                             : KnownNumber{F32(shortFloat), S32(shortInt), 0, KnownNumber::FloatText};       \
            STR.len = 0;                                                                                     \
            goto exitExecution;                                                                              \
         }                                                                                                   \
      }                                                                                                      \
      KnownNumber shown{F32(number), number, 0, KnownNumber::Decimal};                                       \
      if (decimal)                                                                                           \
      {                                                                                                      \
         STR.setIntValue(number);                                                                            \
         shown.length = STR.len;                                                                             \
      }                                                                                                      \
      else                                                                                                   \
         shown = STR.setFloatValue(fraction);                                                                \
      STORE_FIELD_IN(shown, entry);                                                                          \
      NEXT();                                                                                                \
   } while (0)

// The float top as a number that prints as an integer, or as a fraction
// printed with its parses (decimal false); always taken.
#define FUSED_TAKE_FLOAT() ((decimal = ScriptStringStack::isSmallWhole(fraction = *floats, &number)), true)

// The text is "%d" of the low 32 bits.
#define FUSED_STORE_INT_FIELD(returned, quiet)                                                               \
   FUSED_STORE_FIELD_OF_LOCAL(OP_INT_TO_STR, (number = S32(U32(U64(*ints))), true), ints--, returned, quiet)

#define FUSED_STORE_FLOAT_FIELD(returned, quiet)                                                             \
   FUSED_STORE_FIELD_OF_LOCAL(OP_FLOAT_TO_STR, FUSED_TAKE_FLOAT(), floats--, returned, quiet)

// The same on the object the identifier at pc + 2 names, found by its name
// (namedObject): a name names an object or none, so the store always goes on.
#define FUSED_STORE_FIELD_OF_NAMED(base, take, pop, returned, quiet)                                                \
   do                                                                                                        \
   {                                                                                                         \
      FUSED_STORE_FIELD_VALUES(pc[5]);                                                                       \
      if (!(take) || STR.startStackSize >= ScriptStringStack::MaxStackDepth)                                 \
         RUN_AS(base);                                                                                       \
      SimObject* const object = namedObject(ident(pc[2]));                                                   \
      pop;                                                                                                   \
      FUSED_STORE_NUMBER_IN_FIELD(returned, quiet, 8);                                                       \
   } while (0)

#define FUSED_STORE_INT_NAMED_FIELD(returned, quiet)                                                         \
   FUSED_STORE_FIELD_OF_NAMED(OP_INT_TO_STR, (number = S32(U32(U64(*ints))), true), ints--, returned, quiet)

#define FUSED_STORE_FLOAT_NAMED_FIELD(returned, quiet)                                                       \
   FUSED_STORE_FIELD_OF_NAMED(OP_FLOAT_TO_STR, FUSED_TAKE_FLOAT(), floats--, returned, quiet)

// A field of the object the identifier at pc names, found by its name, made
// current as the instructions would, and read by the sequence's last
// instruction (take, when it is a dynamic field).
#define FUSED_LOAD_FIELD_OF_NAMED(load, take)                                                                \
   do                                                                                                        \
   {                                                                                                         \
      SET_CUR_OBJECT(namedObject(ident(pc[0])));                                                             \
      curField = ident(pc[3]);                                                                               \
      gCurFieldIndex[0] = 0;                                                                                 \
      pc += 5;                                                                                               \
      if (SimFieldDictionaryEntry* entry = dynamicField(curObject, curField))                                \
      {                                                                                                      \
         take(entry);                                                                                        \
         NEXT();                                                                                             \
      }                                                                                                      \
      RUN_AS(load);                                                                                          \
   } while (0)

// Enters the callee entry of the number call whose push is at push, the
// call after it, with object (none: the caller's) as the this-object; start
// (startNumberFunction or the like) binds the arguments in its first slots.
#define ENTER_NUMBER_CALLEE(push, entry, object, start)                                                      \
   do                                                                                                        \
   {                                                                                                         \
      if (locals)                                                                                            \
      {                                                                                                      \
         locals->codeBlock = this;                                                                           \
         locals->codeIndex = U32((push) + 1 - code);                                                         \
      }                                                                                                      \
      const char* const fnName = ident((push)[2]);                                                           \
      SimObject* const savedThis = gEvalState.thisObject;                                                    \
      if (SimObject* const thisObject = (object))                                                            \
         gEvalState.thisObject = thisObject;                                                                 \
      pc = (push) + 5;                                                                                       \
      SAVE_REGISTERS();                                                                                      \
      /* The current string where the frame's closing would leave it. */                                     \
      STR.len = 0;                                                                                           \
      ENTER_CALLEE_HERE(entry, fnName, savedThis, resultTakenAsNumber(pc), start);                            \
   } while (0)

// The callee start of a number call whose first arguments are the numbers bound.
#define START_NUMBER_FUNCTION(calleeLocals, entry, bound)                                                    \
   startNumberFunction(*(calleeLocals), (entry)->codeOffset, (entry)->ns, bound, slots, slotCount, locals)

// The argument of a number call whose frame is left unopened, its push at
// pushAt and the call after it (text: a literal argument's text, none for a
// number's): when take gives its value, or a method call takes the text, and the call may
// bind it straight (numberCallee; a method call goes on at
// methodNumberCall), the callee is entered as the call would enter it, the
// value popped, no text written; otherwise the frame opens now (with a
// method call's object pushed as its push would push it) and the conversion
// runs as ever.
#define NUMBER_CALL_ARGUMENT(conversion, take, pop, pushAt, text)                                            \
   do                                                                                                        \
   {                                                                                                         \
      const OpenNumberCall open = gNumberCallOpen;                                                           \
      if (open == OpenNumberCall::None)                                                                      \
         RUN_AS(conversion);                                                                                 \
      gNumberCallOpen = OpenNumberCall::None;                                                                \
      S32 value = 0;                                                                                         \
      U32* const push = (pushAt);                                                                            \
      Namespace::Entry* entry = nullptr;                                                                     \
      const CodeBlock::FunctionLocals* calleeLocals;                                                         \
      if (open != OpenNumberCall::Function)                                                                  \
      {                                                                                                      \
         /* A method call may take a literal's text as well. */                                              \
         numberText = nullptr;                                                                               \
         if (!(take) && !(numberText = (text)))                                                              \
         {                                                                                                   \
            STR.pushFrame();                                                                                 \
            pushNumberCallObject(open);                                                                      \
            RUN_AS(conversion);                                                                              \
         }                                                                                                   \
         if (!numberText)                                                                                    \
            pop;                                                                                             \
         numberArgument = value;                                                                             \
         numberPush = push;                                                                                  \
         numberOpen = open;                                                                                  \
         goto methodNumberCall;                                                                              \
      }                                                                                                      \
      if ((take) && !noCalls && argv && !gEvalState.traceOn && !gRunBudgetOn &&                              \
          (calleeLocals = numberCallee(push + 1, this, &entry)) != nullptr && haveRoomForCall())             \
      {                                                                                                      \
         pop;                                                                                                \
         const S32 bound[1] = {value};                                                                       \
         ENTER_NUMBER_CALLEE(push, entry, nullptr, START_NUMBER_FUNCTION(calleeLocals, entry, bound));        \
      }                                                                                                      \
      STR.pushFrame();                                                                                       \
      RUN_AS(conversion);                                                                                    \
   } while (0)

// The index conversion of a number element whose name load was kept
// (gOpenElementArray), the index's value index (negative: none it could
// name): a remembered element is selected at once, the value popped, and the
// rewind and selection after skipped; otherwise the name is loaded and
// advanced now and the conversion runs as ever.
#define NUMBER_ELEMENT_INDEX(conversion, index, pop)                                                         \
   do                                                                                                        \
   {                                                                                                         \
      const U32 array = gOpenElementArray;                                                                   \
      if (array == 0)                                                                                        \
         RUN_AS(conversion);                                                                                 \
      gOpenElementArray = 0;                                                                                 \
      const HeldNumber value = gOpenElementValue;                                                            \
      gOpenElementValue.kind = Dictionary::KindText;                                                         \
      if (Dictionary::Entry* const element = rememberedElement(array, index))                                \
      {                                                                                                      \
         pop;                                                                                                \
         curVar = element;                                                                                   \
         if (value.held())                                                                                   \
         {                                                                                                   \
            /* The selection, the rewind and the store of the value. */                                      \
            storeHeldNumber(element, value);                                                                 \
            pc += 4;                                                                                         \
            NEXT();                                                                                          \
         }                                                                                                   \
         pc += 2;                                                                                            \
         NEXT();                                                                                             \
      }                                                                                                      \
      if (value.held())                                                                                      \
      {                                                                                                      \
         loadHeldNumber(value);                                                                              \
         STR.advance();                                                                                      \
      }                                                                                                      \
      loadIdentifier(array);                                                                                 \
      STR.advance();                                                                                         \
      RUN_AS(conversion);                                                                                    \
   } while (0)
