Café €
%s waits for %s

\\\r\q