// Push-button debouncer without a state machine: a two-flop synchroniser, and a
// counter that runs while the synchronised input differs from the debounced level;
// when it reaches its end the level follows the input.
// Synchronous active-high reset.
module debounce_counter
  #(parameter N = 12)
  (
   input  clk,
   input  rst,
   input  btn,
   output btn_db
   );

  reg         sync_0;
  reg         sync_1;
  reg [N-1:0] cnt;
  reg         btn_state;

  always @(posedge clk)
    if (rst)
      begin
        sync_0 <= 1'b0;
        sync_1 <= 1'b0;
      end
    else
      begin
        sync_0 <= btn;
        sync_1 <= sync_0;
      end

  always @(posedge clk)
    if (rst)
      begin
        cnt       <= 0;
        btn_state <= 1'b0;
      end
    else if (sync_1 == btn_state)
      cnt <= 0;
    else
      begin
        cnt <= cnt + 1;
        if (&cnt)
          btn_state <= sync_1;
      end

  assign btn_db = btn_state;

endmodule
