SELECT a, 'it''s', `b c` FROM t WHERE x = :p; -- note
/* block */ UPDATE t SET y = 1.5e3