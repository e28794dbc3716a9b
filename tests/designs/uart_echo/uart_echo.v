// UART echo: every byte the receiver takes in is sent back by the transmitter; a byte
// that arrives while the transmitter is busy is dropped and counted.
// Two controllers, one in each instance after flattening: u_rx.r_SM_Main (the receiver
// of ../uart_rx, no reset) and u_tx.state (the transmitter of ../uart_tx, asynchronous
// active-low reset), beside their counters and shift registers and the drop counter.
module uart_echo
  (
   input        clk,
   input        rst_n,
   input        rx,
   output       tx,
   output       tx_busy,
   output [3:0] dropped
   );

  wire       rx_dv;
  wire [7:0] rx_byte;
  wire       tx_done;
  reg  [3:0] drop_cnt;

  uart_rx #(.CLKS_PER_BIT(217)) u_rx
    (.i_Clock(clk), .i_Rx_Serial(rx), .o_Rx_DV(rx_dv), .o_Rx_Byte(rx_byte));

  uart_tx #(.CLKS_PER_BIT(217)) u_tx
    (.clk(clk), .rst_n(rst_n), .i_tx_dv(rx_dv & ~tx_busy), .i_tx_byte(rx_byte),
     .o_tx_active(tx_busy), .o_tx_serial(tx), .o_tx_done(tx_done));

  always @(posedge clk or negedge rst_n)
    if (!rst_n)
      drop_cnt <= 0;
    else if (rx_dv && tx_busy && drop_cnt != 4'hF)
      drop_cnt <= drop_cnt + 1;

  assign dropped = drop_cnt;

endmodule
