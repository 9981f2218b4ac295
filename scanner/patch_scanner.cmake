# SPDX-License-Identifier: MIT
# Patches the C++ scanner that flex 2.6.4 writes, in the build tree, so that it fits a
# library loaded into someone else's process. flex's skeleton and FlexLexer.h stay as
# flex installs them; every change is an exact text replacement that must match exactly
# once, so a different flex output stops the build here instead of miscompiling.
#
# What changes, and why:
#  1. Input pending. The host may have no text for now. The stock refill knows only
#     "continue", "end of file" and "last match"; a fourth result, EOB_ACT_INPUT_PENDING,
#     is returned when a read delivered nothing and TextScanner::inputPending is set. The
#     entry point then rewinds to the start of the token in progress (its bytes stay in the
#     buffer) and returns -1; the next call matches that token again with the new bytes, as
#     if the input had never paused, and no action runs twice.
#  2. The entry point is TextScanner::scanBlock(ScanTarget&), not yylex().
#  3. No standard streams: the input is always our reader, so yyin and yyout start
#     without a stream buffer instead of std::cin and std::cout.
#  4. No exit: the base LexerError prints nothing and returns, and every place that
#     reported a fatal error is made safe to continue: a failed buffer allocation returns
#     no buffer, a buffer that cannot grow ends the input after the bytes it holds, the
#     buffer stack keeps its old block, an unreachable internal error ends the input.
#  5. Linear time on long tokens. After every refill, and after every NUL inside a token,
#     yy_get_previous_state runs the automaton again from the token's first byte: a token
#     of n bytes read 8 KiB at a time costs n*n/16384 steps, minutes for an unclosed tag
#     in a long text; a paused token rescanned at every pause is as bad. TextScanner
#     remembers the state reached within the current token (progressStart and
#     rememberProgress around that function), forgets it when a new token starts, and
#     lets a token resumed after a pause go on from it (tokenStart at the start of each
#     match). The automaton is deterministic, so the states are the ones a rescan would
#     compute. The refill also moved the token's bytes to the front of the buffer every
#     time, a copy of the whole token each 8 KiB; once it is at the front it stays there.
#  6. One table look-up per byte. flex's compressed tables find a transition by walking a
#     chain of default states, several probes per byte in the hottest loop of the module.
#     The full tables of %option full would avoid that, but they find the end of a token
#     only by reading the byte after it, so a paused host would be asked for more text
#     before a complete block could go out. Instead, the compressed transition function
#     is expanded once, when the library is loaded, into a full table (state x class),
#     and the match loop reads that; the end-of-token test stays flex's own. The table is
#     the same function, entry for entry, so every token, state and read is unchanged.
#  7. The common tokens without the automaton. At the top of the match loop, while the
#     fast paths are on, TextScanner::fastTokens takes the words, words ending in one mark
#     and blanks of running text that the buffered bytes decide fully, running the rules'
#     own actions on them (scanner_fast_path.cpp); the match then starts where it stopped.
#
# Usage: cmake -DIN=<flex output> -DOUT=<file to compile> -DFLEX_VERSION=<x.y.z> -P patch_scanner.cmake

if(NOT FLEX_VERSION VERSION_EQUAL "2.6.4")
  message(FATAL_ERROR "patch_scanner: written for flex 2.6.4, found ${FLEX_VERSION}; check every replacement")
endif()
file(READ "${IN}" text)

set(count 0)
macro(replace_once old new)
  string(FIND "${text}" "${old}" first)
  if(first EQUAL -1)
    message(FATAL_ERROR "patch_scanner: text not found:\n${old}")
  endif()
  string(LENGTH "${old}" oldLength)
  math(EXPR rest "${first} + ${oldLength}")
  string(SUBSTRING "${text}" ${rest} -1 tail)
  string(FIND "${tail}" "${old}" again)
  if(NOT again EQUAL -1)
    message(FATAL_ERROR "patch_scanner: text found more than once:\n${old}")
  endif()
  string(SUBSTRING "${text}" 0 ${first} head)
  set(text "${head}${new}${tail}")
  math(EXPR count "${count} + 1")
endmacro()

# 1. Input pending: the fourth refill result ...
replace_once("#define EOB_ACT_LAST_MATCH 2\n"
"#define EOB_ACT_LAST_MATCH 2\n#define EOB_ACT_INPUT_PENDING 3   /* patch_scanner: no text for now */\n")
replace_once("	if ( (yy_n_chars) == 0 )
		{
		if ( number_to_move == YY_MORE_ADJ )"
"	if ( (yy_n_chars) == 0 && static_cast<TextScanner *>( this )->inputPending )
		ret_val = EOB_ACT_INPUT_PENDING;   /* patch_scanner */
	else if ( (yy_n_chars) == 0 )
		{
		if ( number_to_move == YY_MORE_ADJ )")
# ... and the entry point's answer to it.
replace_once("		else switch ( yy_get_next_buffer(  ) )
			{
			case EOB_ACT_END_OF_FILE:"
"		else switch ( yy_get_next_buffer(  ) )
			{
			case EOB_ACT_INPUT_PENDING:   /* patch_scanner */
				return pauseInput();

			case EOB_ACT_END_OF_FILE:")

# 2. The entry point.
replace_once("#define YY_DECL int TextScanner::yylex()"
             "#define YY_DECL int TextScanner::scanBlock( ScanTarget &target )   /* patch_scanner */")

# 3. No standard streams.
replace_once("	yyin(arg_yyin ? arg_yyin->rdbuf() : std::cin.rdbuf()),
	yyout(arg_yyout ? arg_yyout->rdbuf() : std::cout.rdbuf())"
"	yyin(arg_yyin ? arg_yyin->rdbuf() : nullptr),   /* patch_scanner */
	yyout(arg_yyout ? arg_yyout->rdbuf() : nullptr)")
replace_once("		if ( ! yyin )
			yyin.rdbuf(std::cin.rdbuf());

		if ( ! yyout )
			yyout.rdbuf(std::cout.rdbuf());
" "")

# 4. No exit, and safe after every error report.
replace_once("	std::cerr << msg << std::endl;
	exit( YY_EXIT_FAILURE );"
"	(void) msg;   /* patch_scanner: never print, never exit */")
replace_once("			YY_CURRENT_BUFFER_LVALUE =
				yy_create_buffer( yyin, YY_BUF_SIZE );
		}

		yy_load_buffer_state(  );"
"			YY_CURRENT_BUFFER_LVALUE =
				yy_create_buffer( yyin, YY_BUF_SIZE );
		}

		if ( ! YY_CURRENT_BUFFER )   /* patch_scanner: no input buffer */
			{
			(yy_init) = 0;
			return endWithoutInput( target );
			}

		yy_load_buffer_state(  );")
replace_once("	default:
		YY_FATAL_ERROR(
			\"fatal flex scanner internal error--no action found\" );"
"	default:   /* patch_scanner: unreachable; end the input rather than loop */
		return endWithoutInput( target );")
replace_once("		YY_FATAL_ERROR(
		\"fatal flex scanner internal error--end of buffer missed\" );"
"		return EOB_ACT_END_OF_FILE;   /* patch_scanner: unreachable */")
replace_once("			if ( b->yy_is_our_buffer )
				{
				int new_size = b->yy_buf_size * 2;

				if ( new_size <= 0 )
					b->yy_buf_size += b->yy_buf_size / 8;
				else
					b->yy_buf_size *= 2;

				b->yy_ch_buf = (char *)
					/* Include room in for 2 EOB chars. */
					yyrealloc( (void *) b->yy_ch_buf,
							 (yy_size_t) (b->yy_buf_size + 2)  );
				}
			else
				/* Can't grow it, we don't own it. */
				b->yy_ch_buf = NULL;

			if ( ! b->yy_ch_buf )
				YY_FATAL_ERROR(
				\"fatal error - scanner input buffer overflow\" );
"
"			char *grown = NULL;   /* patch_scanner: keep the buffer when it cannot grow */
			if ( b->yy_is_our_buffer )
				{
				int old_size = b->yy_buf_size;
				int new_size = b->yy_buf_size * 2;

				if ( new_size <= 0 )
					b->yy_buf_size += b->yy_buf_size / 8;
				else
					b->yy_buf_size *= 2;

				grown = (char *)
					/* Include room in for 2 EOB chars. */
					yyrealloc( (void *) b->yy_ch_buf,
							 (yy_size_t) (b->yy_buf_size + 2)  );
				if ( grown )
					b->yy_ch_buf = grown;
				else
					b->yy_buf_size = old_size;
				}

			if ( ! grown )
				{   /* patch_scanner: the token outgrew memory; the input ends after it */
				(yy_n_chars) = number_to_move;
				b->yy_n_chars = number_to_move;
				b->yy_buffer_status = YY_BUFFER_EOF_PENDING;
				b->yy_ch_buf[(yy_n_chars)] = YY_END_OF_BUFFER_CHAR;
				b->yy_ch_buf[(yy_n_chars) + 1] = YY_END_OF_BUFFER_CHAR;
				(yytext_ptr) = &b->yy_ch_buf[0];
				return EOB_ACT_LAST_MATCH;
				}
")
replace_once("		YY_CURRENT_BUFFER_LVALUE->yy_ch_buf = (char *) yyrealloc(
			(void *) YY_CURRENT_BUFFER_LVALUE->yy_ch_buf, (yy_size_t) new_size  );
		if ( ! YY_CURRENT_BUFFER_LVALUE->yy_ch_buf )
			YY_FATAL_ERROR( \"out of dynamic memory in yy_get_next_buffer()\" );
		/* \"- 2\" to take care of EOB's */
		YY_CURRENT_BUFFER_LVALUE->yy_buf_size = (int) (new_size - 2);"
"		char *grown = (char *) yyrealloc(
			(void *) YY_CURRENT_BUFFER_LVALUE->yy_ch_buf, (yy_size_t) new_size  );
		if ( grown )   /* patch_scanner: unreachable, since reads never exceed the room */
			{
			YY_CURRENT_BUFFER_LVALUE->yy_ch_buf = grown;
			/* \"- 2\" to take care of EOB's */
			YY_CURRENT_BUFFER_LVALUE->yy_buf_size = (int) (new_size - 2);
			}")
replace_once("	b = (YY_BUFFER_STATE) yyalloc( sizeof( struct yy_buffer_state )  );
	if ( ! b )
		YY_FATAL_ERROR( \"out of dynamic memory in yy_create_buffer()\" );
"
"	b = (YY_BUFFER_STATE) yyalloc( sizeof( struct yy_buffer_state )  );
	if ( ! b )
		return NULL;   /* patch_scanner */
")
replace_once("	b->yy_ch_buf = (char *) yyalloc( (yy_size_t) (b->yy_buf_size + 2)  );
	if ( ! b->yy_ch_buf )
		YY_FATAL_ERROR( \"out of dynamic memory in yy_create_buffer()\" );
"
"	b->yy_ch_buf = (char *) yyalloc( (yy_size_t) (b->yy_buf_size + 2)  );
	if ( ! b->yy_ch_buf )
		{   /* patch_scanner */
		yyfree( b );
		return NULL;
		}
")
replace_once("		(yy_buffer_stack) = (struct yy_buffer_state**)yyalloc
								(num_to_alloc * sizeof(struct yy_buffer_state*)
								);
		if ( ! (yy_buffer_stack) )
			YY_FATAL_ERROR( \"out of dynamic memory in yyensure_buffer_stack()\" );
"
"		(yy_buffer_stack) = (struct yy_buffer_state**)yyalloc
								(num_to_alloc * sizeof(struct yy_buffer_state*)
								);
		if ( ! (yy_buffer_stack) )
			return;   /* patch_scanner: TextScanner checks for the stack */
")
replace_once("		(yy_buffer_stack) = (struct yy_buffer_state**)yyrealloc
								((yy_buffer_stack),
								num_to_alloc * sizeof(struct yy_buffer_state*)
								);
		if ( ! (yy_buffer_stack) )
			YY_FATAL_ERROR( \"out of dynamic memory in yyensure_buffer_stack()\" );
"
"		struct yy_buffer_state **grown = (struct yy_buffer_state**)yyrealloc
								((yy_buffer_stack),
								num_to_alloc * sizeof(struct yy_buffer_state*)
								);
		if ( ! grown )
			return;   /* patch_scanner: keep the old stack */
		(yy_buffer_stack) = grown;
")

# 5. Linear time on long tokens: the state reached so far, kept across refills and pauses.
replace_once("	yy_current_state = (yy_start);

	for ( yy_cp = (yytext_ptr) + YY_MORE_ADJ; yy_cp < (yy_c_buf_p); ++yy_cp )"
"	yy_current_state = (yy_start);

	/* patch_scanner: go on from the state already reached within this token */
	for ( yy_cp = static_cast<TextScanner *>( this )->progressStart( yy_current_state );
	      yy_cp < (yy_c_buf_p); ++yy_cp )")
replace_once("
	return yy_current_state;
}"
"
	static_cast<TextScanner *>( this )->rememberProgress( yy_current_state );   /* patch_scanner */
	return yy_current_state;
}")
replace_once("		yy_current_state = (yy_start);
yy_match:"
"		yy_current_state = (yy_start);
		/* patch_scanner: a new token, or the one a pause cut off, resumed where it stopped */
		yy_cp = static_cast<TextScanner *>( this )->tokenStart( yy_cp, yy_current_state );
yy_match:")

# 7. The common tokens of running text, before the automaton's match.
replace_once("		/* Support of yytext. */
		*yy_cp = (yy_hold_char);
"
"		/* Support of yytext. */
		*yy_cp = (yy_hold_char);

		if ( fastPathsEnabled() )   /* patch_scanner: the common tokens, without the automaton */
			{
			static_cast<TextScanner *>( this )->fastTokens();
			yy_cp = (yy_c_buf_p);
			}
")

replace_once("	for ( i = 0; i < number_to_move; ++i )
		*(dest++) = *(source++);"
"	if ( dest != source )   /* patch_scanner: a token already at the front stays there */
		for ( i = 0; i < number_to_move; ++i )
			*(dest++) = *(source++);")

# 6. One table look-up per byte: the expanded table, and the match loop that reads it.
string(REGEX MATCH "if \\( yy_current_state >= ([0-9]+) \\)\n\t\t\t\t\tyy_c = yy_meta\\[yy_c\\];\n\t\t\t\t}\n\t\t\tyy_current_state = yy_nxt\\[yy_base\\[yy_current_state\\] \\+ yy_c\\];\n\t\t\t\\+\\+yy_cp;\n\t\t\t}\n\t\twhile \\( yy_base\\[yy_current_state\\] != ([0-9]+) \\);" matchLoop "${text}")
if(NOT matchLoop)
  message(FATAL_ERROR "patch_scanner: the match loop is not flex 2.6.4's compressed one")
endif()
set(states ${CMAKE_MATCH_1})
set(jamBase ${CMAKE_MATCH_2})
math(EXPR jamState "${states} - 1")
replace_once("#define REJECT reject_used_but_not_detected"
"/* patch_scanner: the compressed transitions expanded into a full table, filled while the
 * library loads (before any scanner can exist). An entry the compressed tables cannot
 * reach stays the jam state; the match loop never asks for one. */
enum { yy_full_states = ${states}, yy_full_classes = (int) ( sizeof( yy_meta ) / sizeof( yy_meta[0] ) ) };
static_assert( yy_full_states == (int) ( sizeof( yy_accept ) / sizeof( yy_accept[0] ) ), \"patch_scanner: state count\" );
static flex_int16_t yy_full_next[yy_full_states * yy_full_classes];
static bool yy_fill_full_next()
	{
	const int bases = (int) ( sizeof( yy_base ) / sizeof( yy_base[0] ) );
	const int entries = (int) ( sizeof( yy_chk ) / sizeof( yy_chk[0] ) );
	for ( int s = 0; s < yy_full_states; ++s )
		for ( int c = 0; c < yy_full_classes; ++c )
			{
			int state = s, cls = c, steps = 0;
			flex_int16_t next = ${jamState};
			while ( state < bases && yy_base[state] + cls < entries && steps++ < bases )
				{
				if ( yy_chk[yy_base[state] + cls] == state )
					{
					next = yy_nxt[yy_base[state] + cls];
					break;
					}
				state = (int) yy_def[state];
				if ( state >= yy_full_states )
					cls = yy_meta[cls];
				}
			yy_full_next[s * yy_full_classes + c] = next;
			}
	return true;
	}
[[maybe_unused]] static const bool yy_full_next_filled = yy_fill_full_next();

#define REJECT reject_used_but_not_detected")
replace_once("			while ( yy_chk[yy_base[yy_current_state] + yy_c] != yy_current_state )
				{
				yy_current_state = (int) yy_def[yy_current_state];
				if ( yy_current_state >= ${states} )
					yy_c = yy_meta[yy_c];
				}
			yy_current_state = yy_nxt[yy_base[yy_current_state] + yy_c];
			++yy_cp;
			}
		while ( yy_base[yy_current_state] != ${jamBase} );"
"			/* patch_scanner: one look-up in the expanded table */
			yy_current_state = yy_full_next[yy_current_state * yy_full_classes + yy_c];
			++yy_cp;
			}
		while ( yy_base[yy_current_state] != ${jamBase} );")

file(WRITE "${OUT}" "/* Generated by flex ${FLEX_VERSION}, then patched by scanner/patch_scanner.cmake (${count} changes). */\n${text}")
